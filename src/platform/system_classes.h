// The platform's own classes that CoGetClassObject finds without their being registered: the
// component category manager (comcat.cpp).
#pragma once

#include <ole2.h>

namespace standin {

// The class object of the platform's class `clsid`, with a new reference; null for any other class.
IUnknown* SystemClassObject(REFCLSID clsid);

} // namespace standin
