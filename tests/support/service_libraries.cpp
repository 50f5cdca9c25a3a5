#include "tests/support/service_libraries.h"

namespace testco {

const ServiceLibrary kServiceLibraries[4] = {
    {"Serivo.dll", "Serivo", "com",
     "RecPrinter.POSPrinter.SO", "{96D4697E-5C7A-48DF-8A63-243C4D06297C}",
     "{96D4797E-5C7A-48DF-8A63-243C4D06297C}",
     "Standard.CashDrawer.SO", "{96D4497E-5C7A-48DF-8A63-243C4D06297C}",
     "{96D4597E-5C7A-48DF-8A63-243C4D06297C}",
     41, 18, false, "OLE POS Serial SO DLL"},
    {"Usbivo.dll", "Usbivo", "usb",
     "RecPrinter.POSPrinter.SOU", "{B010A59E-0FFE-4EB3-80E3-FCFAC6C556B7}",
     "{00142E2D-12CA-401E-A60C-B172E1B72412}",
     "Standard.CashDrawer.SOU", "{A5F946E8-91FC-4174-8D77-E13E75AF1BFD}",
     "{C71E4780-5EE3-4A55-B6A6-A879601F6EA7}",
     38, 18, false, "OLE POS USB SO DLL", true, "KALDO.CashDrawer.SOU", true},
    {"Netivo.dll", "Netivo", "tcp",
     "RecPrinter.POSPrinter.SON", "{F08B4AD1-A4D2-424F-9FDA-AF50C74562A6}",
     "{BBFFF27F-8568-46B5-A5A7-66139D0AB40D}",
     "Standard.CashDrawer.SON", "{A17DB25B-E7D2-4206-AD24-F3CD55314AF8}",
     "{F51E8DBA-EE51-4DC1-9E90-8D8AA2601A4C}",
     38, 21, true, "OLE POS Ethernet SO DLL"},
    {"Parivo.dll", "Parivo", "lpt",
     "RecPrinter.POSPrinter.SOP", "{96D4697F-5C7A-48DF-8A63-243C4D06297C}",
     "{96D4797F-5C7A-48DF-8A63-243C4D06297C}",
     "Standard.CashDrawer.SOP", "{96D4497F-5C7A-48DF-8A63-243C4D06297C}",
     "{96D4597F-5C7A-48DF-8A63-243C4D06297C}",
     38, 21, true, "OLE POS Parallel SO DLL"},
};

}  // namespace testco
