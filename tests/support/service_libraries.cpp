#include "tests/support/service_libraries.h"

namespace testco {

const ServiceLibrary kServiceLibraries[4] = {
    {"Serivo.dll", "RecPrinter.POSPrinter.SO", "{96D4697E-5C7A-48DF-8A63-243C4D06297C}",
     "Standard.CashDrawer.SO", "{96D4497E-5C7A-48DF-8A63-243C4D06297C}"},
    {"Usbivo.dll", "RecPrinter.POSPrinter.SOU", "{B010A59E-0FFE-4EB3-80E3-FCFAC6C556B7}",
     "Standard.CashDrawer.SOU", "{A5F946E8-91FC-4174-8D77-E13E75AF1BFD}"},
    {"Netivo.dll", "RecPrinter.POSPrinter.SON", "{F08B4AD1-A4D2-424F-9FDA-AF50C74562A6}",
     "Standard.CashDrawer.SON", "{A17DB25B-E7D2-4206-AD24-F3CD55314AF8}"},
    {"Parivo.dll", "RecPrinter.POSPrinter.SOP", "{96D4697F-5C7A-48DF-8A63-243C4D06297C}",
     "Standard.CashDrawer.SOP", "{96D4497F-5C7A-48DF-8A63-243C4D06297C}"},
};

}  // namespace testco
