// A second, independent automation client: Wine's script host creates both service objects of
// one library by ProgID and calls them by name, as a scripted application would.
// Arguments: printer ProgID, drawer ProgID. Exit code: the number of failed checks.
var failures = 0;

function check(ok, what) {
  if (!ok) {
    failures++;
    WScript.Echo("FAIL: " + what);
  }
}

function refused(call) {
  try {
    call();
    return false;
  } catch (e) {
    return true;
  }
}

function smoke(progId) {
  var so = new ActiveXObject(progId);
  check(typeof so == "object", progId + ": created");

  // Calls the script engine resolves by name and passes by value.
  check(typeof so.CheckHealth(1) == "number", progId + ": CheckHealth(1) answers a number");
  check(typeof so.GetPropertyNumber(8) == "number", progId + ": GetPropertyNumber answers a number");
  check(typeof so.GetPropertyString(1000003) == "string",
        progId + ": GetPropertyString answers a string");
  check(typeof so.COFreezeEvents(true) == "number", progId + ": a boolean argument is accepted");
  check(typeof so.CheckHealth(1.0) == "number", progId + ": a double argument is coerced");
  check(typeof so.CheckHealth("1") == "number", progId + ": a numeric string is coerced");
  so.SetPropertyNumber(4, 0);

  // Malformed calls come back as script errors, not crashes.
  check(refused(function () { so.NoSuchMethod(1); }), progId + ": unknown name refused");
  check(refused(function () { so.CheckHealth(); }), progId + ": missing argument refused");
  check(refused(function () { so.CheckHealth(1, 2); }), progId + ": extra argument refused");
  check(refused(function () { so.CheckHealth("one"); }), progId + ": non-numeric text refused");

  var version = so.GetPropertyNumber(8);
  check(version == 1014001, progId + ": ServiceObjectVersion " + version);
}

try {
  if (WScript.Arguments.length != 2) throw new Error("usage: printer-progid drawer-progid");
  smoke(WScript.Arguments(0));
  smoke(WScript.Arguments(1));
} catch (e) {
  failures++;
  WScript.Echo("FAIL: " + (e.message || e.description || e));
}
WScript.Quit(failures);
