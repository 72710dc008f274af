// The stand-in's lookups over the resources the modules register (standin/module_resources.h): the
// first of the registered modules, in the order of their registration, that has the resource.
#pragma once

#include <standin/module_resources.h>

namespace standin {

const StringResource* FindStringResource(UINT id) noexcept;
const DialogResource* FindDialogResource(int id) noexcept;
bool HasIconResource(int id) noexcept;
// The resource id of an icon that LoadIconA gave, 0 for any other handle.
int IconResourceOf(HICON icon) noexcept;

} // namespace standin
