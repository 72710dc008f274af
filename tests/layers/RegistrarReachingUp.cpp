// A small source compiled as a source of src/registrar is (the layer probe of cmake/Layers.cmake): it
// includes what the installer's generator of registry rows includes, and with
// DORVNET_LAYER_PROBE_REACH_UP the object model's class table as well, which the build must refuse:
// the registrar, and the generator that links it alone, stand below the object model.
#include "registrar/ClassRegistrations.h"
#include "registrar/Registrar.h"
#if DORVNET_LAYER_PROBE_REACH_UP
#include "component/ClassObjects.h"
#endif

// Something of the registrar, so that the probe is a real user of it.
HRESULT LayerProbe(std::vector<ScriptStatement>& statements) {
    const ScriptReplacement replacements[] = {{"MODULE", "module"}};
    std::string_view script;
    HRESULT status = LoadRegistrationScript(nullptr, ClassRegistrations()[0].registrationScript, script);
    if (SUCCEEDED(status) && !ParseRegistrationScript(script, replacements, statements))
        status = E_INVALIDARG;
    return status;
}
