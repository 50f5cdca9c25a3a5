#pragma once
// Version-resource texts of Netivo.dll; plain macros because the resource compiler reads them too.
#define BUILD_FILE_DESCRIPTION "OLE POS Ethernet SO DLL"
#define BUILD_INTERNAL_NAME "OLE POS Ethernet SO"
#define BUILD_ORIGINAL_FILENAME "Netivo.DLL"
#define BUILD_PRODUCT_NAME "Netivo Dynamic Link Library"
#define BUILD_COMPANY_NAME "KALDO"
#define BUILD_VERSION_NUMBERS 2, 99, 9, 4
#define BUILD_VERSION_TEXT "2.99.9.4"
