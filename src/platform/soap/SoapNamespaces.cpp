// The SOAP runtime library looks up one global namespace table; the station's
// generated code lives in its own C++ namespace and installs its own table on
// each proxy, so the global one holds only the SOAP 1.1 standard prefixes.
#include "stdsoap2.h"

SOAP_NMAC struct Namespace namespaces[] = {
    { "SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope",
        nullptr },
    { "SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding",
        nullptr },
    { "xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance",
        nullptr },
    { "xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};
