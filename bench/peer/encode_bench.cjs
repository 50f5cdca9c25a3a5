// The peer's side of the picture benchmark: the same pixels our benchmark used, through the
// peer encoder's image() and encode(), in raster mode with the same threshold. The dots of its
// GS v 0 commands must equal ours before anything is timed.
//
//   node encode_bench.cjs PEER_DIR INPUT_DIR     prints one JSON object per picture
'use strict';
const fs = require('fs');
const path = require('path');

const [peerDir, inputDir] = process.argv.slice(2).map((p) => path.resolve(p));
const Encoder = require(path.join(peerDir, 'node_modules', '@point-of-sale', 'receipt-printer-encoder'));
const peerVersion = JSON.parse(fs.readFileSync(
    path.join(peerDir, 'node_modules', '@point-of-sale', 'receipt-printer-encoder', 'package.json'))).version;

const WIDTH = 576;
const HEIGHT = 1000;
// Ours prints a dot where the integer grey value is 127 or less. The peer prints where its
// floating-point luminance is below the threshold, and that luminance of grey 128 comes out a
// hair under 128: 127.5 is the same cut between 127 and 128 for every grey level.
const THRESHOLD = 127.5;

function encode(pixels) {
  const encoder = new Encoder({imageMode: 'raster'});
  return encoder.image({data: pixels, width: WIDTH, height: HEIGHT}, WIDTH, HEIGHT, 'threshold', THRESHOLD)
      .encode();
}

// The rows the GS v 0 commands carry, in order.
function rasterDots(bytes) {
  const rows = [];
  for (let i = 0; i + 8 <= bytes.length;) {
    if (bytes[i] === 0x1d && bytes[i + 1] === 0x76 && bytes[i + 2] === 0x30) {
      const n = (bytes[i + 4] + 256 * bytes[i + 5]) * (bytes[i + 6] + 256 * bytes[i + 7]);
      rows.push(bytes.subarray(i + 8, i + 8 + n));
      i += 8 + n;
    } else {
      i += 1;
    }
  }
  return Buffer.concat(rows.map((r) => Buffer.from(r)));
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function time(call, warmUp, rounds, calls) {
  for (let i = 0; i < warmUp; i++) call();
  const wall = [];
  const cpu = [];
  for (let r = 0; r < rounds; r++) {
    const w0 = process.hrtime.bigint();
    const c0 = process.cpuUsage();
    for (let i = 0; i < calls; i++) call();
    const c = process.cpuUsage(c0);
    wall.push(Number(process.hrtime.bigint() - w0) / 1e6 / calls);
    cpu.push((c.user + c.system) / 1000 / calls);
  }
  return {wall_ms: median(wall), cpu_ms: median(cpu)};
}

let failed = false;
for (const [name, file] of [['grey_photo', 'grey'], ['one_bit_bmp', 'onebit']]) {
  const pixels = new Uint8ClampedArray(fs.readFileSync(path.join(inputDir, file + '.rgba')));
  const ours = fs.readFileSync(path.join(inputDir, file + '.dots'));
  const out = encode(pixels);
  const dots = rasterDots(out);
  if (!dots.equals(ours)) {
    let at = 0;
    while (at < dots.length && at < ours.length && dots[at] === ours[at]) at++;
    console.error(`${name}: the peer's dots differ from ours (${dots.length} and ${ours.length} bytes, ` +
                  `first difference at byte ${at}); nothing timed`);
    failed = true;
    continue;
  }
  const t = time(() => encode(pixels), 5, 15, 3);
  console.log(JSON.stringify({measure: name, peer: 'ReceiptPrinterEncoder ' + peerVersion,
    node: process.version, wall_ms: t.wall_ms, cpu_ms: t.cpu_ms, printer_bytes: out.length,
    dots_identical: true}));
}
process.exit(failed ? 1 : 0);
