// dorvnet_registry_rows: the installer packages' registry rows, made when the packages are built
// from what DllRegisterServer itself runs: the class table (in its order, with each class's
// registration script and component category), the registration scripts read from the module's
// resources and parsed by the registrar's own parser, and the type library file that the module
// carries as its TYPELIB resource. No second list of keys is kept anywhere.
//
// The Windows Installer cannot run DllRegisterServer (self-registration is unreliable, and the
// package tool has none), so each statement becomes rows of its tables, with the same effect on
// install and uninstall:
//   key PATH = TEXT        a Registry row: the default value, removed on uninstall (an emptied key
//                          goes with it; one that still holds others' subkeys stays)
//   keep PATH              a Registry row "+": the key is created if missing and never removed
//   replace PATH [= TEXT]  a RemoveRegistry row "-" (the key deleted with everything under it when
//                          installing) and a Registry row "*" (created, and deleted whole when
//                          uninstalling), then the default value's row
//   value PATH NAME = TEXT a Registry row for the named value
// The module's path (%MODULE%) becomes the installed file's path ([#FILE]). The class's implemented
// category is the key CLSID\{class}\Implemented Categories\{category}, as the category manager
// writes it ("*": created, and removed on uninstall).
//
// The type library's rows are those that the platform's RegisterTypeLib writes for it: under
// TypeLib\{library}\MAJOR.MINOR its help string, LOCALE\PLATFORM with the module's path, FLAGS (the
// library's flags, with LIBFLAG_FHASDISKIMAGE, which a library loaded from a file has) and HELPDIR
// (the installation folder); and for each dual, automation or dispatch interface Interface\{id}
// with its name, its proxy (the automation marshaler, or the dispatch proxy for a plain
// dispinterface) and its TypeLib key with the library's version. They belong to a component of
// their own, installed only where the host's type libraries are registered (AppSearch on their
// registry keys), as registration registers the type library only then (component/Registration.h). For a
// 64-bit library RegisterTypeLib also enters the interfaces in the 32-bit view of the registry (for
// 32-bit clients marshalling them): the 64-bit package holds those rows in a 32-bit component,
// TypeLibrary32, under the same condition.
//
// usage: dorvnet_registry_rows --platform win32|win64 --typelib FILE --file FILEKEY
//                              --folder DIRECTORY --out FOLDER
// writes FOLDER/Registry.idt, RemoveRegistry.idt, AppSearch.idt and RegLocator.idt (tables to
// import into the package) and FOLDER/Components.sql (the type library components' key paths,
// attributes and conditions). Exit status 0, or 1 with a message for a script or type library that
// the installer cannot express.
#include <TarqDORVNet.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "TypeLibraryFile.h"
#include "registrar/ClassRegistrations.h"
#include "registrar/Registrar.h"

namespace {

using installer::TypeKind;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Stands for %MODULE% while the script text is escaped; no script text holds this byte.
const char kModuleMark[] = "\x01";

std::string GuidText(const GUID& guid) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

// Text as the installer's formatted columns take it literally: brackets escaped, and a value that
// begins with '#' (which would make it a number or binary) doubled. Tabs and line ends cannot be
// carried by the table files and no registration text has them.
std::string Formatted(const std::string& text, bool isValue) {
    std::string out;
    for (char c : text) {
        if (c == '\t' || c == '\r' || c == '\n')
            throw Failure("a registration text holds a tab or line end: " + text);
        if (c == '[')
            out += "[\\[]";
        else if (c == ']')
            out += "[\\]]";
        else
            out += c;
    }
    if (isValue && !out.empty() && out.front() == '#')
        out.insert(out.begin(), '#');
    return out;
}

struct RegistryRow {
    std::string id;
    std::string key;
    std::string name; // empty: the default value, or the special names + - *
    std::string value; // empty: none
    std::string component;
};

class Rows {
public:
    Rows(std::string fileReference, std::string folderReference)
        : file_(std::move(fileReference)), folder_(std::move(folderReference)) {}

    // A row whose texts are taken literally, but for the module's mark.
    std::string Add(const std::string& component, const std::string& key, const std::string& name,
                    const std::string& value) {
        if (name == "+" || name == "-" || name == "*")
            throw Failure("a value named " + name + " under " + key + " has no installer form");
        return AddRow(component, Formatted(key, false), Formatted(name, false), WithModule(Formatted(value, true)));
    }
    // A row whose value is the installation folder.
    std::string AddFolder(const std::string& component, const std::string& key, const std::string& name) {
        return AddRow(component, Formatted(key, false), Formatted(name, false), "[" + folder_ + "]");
    }
    // A key row without value: "+" create, "*" create and delete whole on uninstall.
    void AddKey(const std::string& component, const std::string& key, const char* special) {
        AddRow(component, Formatted(key, false), special, "");
    }
    // A key deleted with everything under it when the component is installed.
    void AddRemoval(const std::string& component, const std::string& key) {
        removals_.push_back({"Remove" + std::to_string(removals_.size() + 1), Formatted(key, false), "-", "", component});
    }

    const std::vector<RegistryRow>& Registry() const { return rows_; }
    const std::vector<RegistryRow>& Removals() const { return removals_; }

private:
    // One row for each key, name and value: "keep CLSID" stands in every class's script.
    std::string AddRow(const std::string& component, std::string key, std::string name, std::string value) {
        for (const RegistryRow& row : rows_) {
            if (row.component == component && row.key == key && row.name == name && row.value == value)
                return row.id;
        }
        std::string id = component + "_" + std::to_string(++counts_[component]);
        rows_.push_back({id, std::move(key), std::move(name), std::move(value), component});
        return id;
    }
    std::string WithModule(std::string text) const {
        for (size_t at; (at = text.find(kModuleMark)) != std::string::npos;)
            text.replace(at, 1, "[#" + file_ + "]");
        return text;
    }

    std::string file_;
    std::string folder_;
    std::vector<RegistryRow> rows_;
    std::vector<RegistryRow> removals_;
    std::map<std::string, unsigned> counts_;
};

void AddClass(Rows& rows, const ClassRegistration& entry) {
    std::string_view script;
    if (FAILED(LoadRegistrationScript(nullptr, entry.registrationScript, script)))
        throw Failure("registration script " + std::to_string(entry.registrationScript) + " is not in the module");
    const ScriptReplacement replacements[] = {{"MODULE", kModuleMark}};
    std::vector<ScriptStatement> statements;
    if (!ParseRegistrationScript(script, replacements, statements))
        throw Failure("registration script " + std::to_string(entry.registrationScript) + " does not parse");
    for (const ScriptStatement& statement : statements) {
        switch (statement.action) {
        case ScriptAction::Keep:
            rows.AddKey("Module", statement.path, "+");
            continue;
        case ScriptAction::Replace:
            rows.AddRemoval("Module", statement.path);
            rows.AddKey("Module", statement.path, "*");
            break;
        case ScriptAction::Key:
            // Removal deletes such a key only while it holds no subkeys; the installer has no row
            // for a key without a value that does that.
            if (!statement.hasText)
                throw Failure("\"key " + statement.path + "\" without a text has no installer form");
            break;
        case ScriptAction::Value:
            break;
        }
        if (statement.hasText) {
            // The installer cannot write an empty text (an empty value column means no value).
            if (statement.text.empty())
                throw Failure("the empty text of " + statement.path + " has no installer form");
            rows.Add("Module", statement.path, statement.action == ScriptAction::Value ? statement.valueName : "",
                     statement.text);
        }
    }
    if (entry.implementedCategory) {
        rows.AddKey("Module",
                    "CLSID\\" + GuidText(*entry.clsid) + "\\Implemented Categories\\" + GuidText(*entry.implementedCategory),
                    "*");
    }
}

std::string Version(const installer::TypeLibraryFacts& library) {
    char text[16];
    std::snprintf(text, sizeof text, "%x.%x", library.majorVersion, library.minorVersion);
    return text;
}

// The type library's rows in `component`; gives the id of the row that is the component's key path.
// With `interfacesOnly`, only the interfaces' rows: those that the platform's RegisterTypeLib also
// enters in the 32-bit view of the registry for a 64-bit library.
std::string AddTypeLibrary(Rows& rows, const std::string& component, const installer::TypeLibraryFacts& library,
                           const std::string& platform, bool interfacesOnly) {
    constexpr uint16_t kHasDiskImage = 0x08; // LIBFLAG_FHASDISKIMAGE
    const std::string version = Version(library);
    const std::string key = "TypeLib\\" + library.guid + "\\" + version;
    char locale[16];
    std::snprintf(locale, sizeof locale, "%x", library.locale);
    std::string keyPath;
    if (!interfacesOnly) {
        if (!library.helpString.empty())
            rows.Add(component, key, "", library.helpString);
        keyPath = rows.Add(component, key + "\\" + locale + "\\" + platform, "", kModuleMark);
        rows.Add(component, key + "\\FLAGS", "", std::to_string(library.flags | kHasDiskImage));
        rows.AddFolder(component, key + "\\HELPDIR", "");
    }
    for (const installer::TypeInfoFacts& type : library.types) {
        const bool automation = (type.flags & (installer::kTypeFlagDual | installer::kTypeFlagOleAutomation)) != 0;
        const bool dispatch = type.kind == TypeKind::Dispatch;
        if (!(dispatch || (type.kind == TypeKind::Interface && automation)))
            continue;
        // The automation marshaler for interfaces with a vtable the marshaler knows, the plain
        // dispatch proxy for a dispinterface without one.
        const char* proxy = dispatch && !(type.flags & installer::kTypeFlagDual) ? "{00020420-0000-0000-C000-000000000046}"
                                                                                : "{00020424-0000-0000-C000-000000000046}";
        const std::string interfaceKey = "Interface\\" + type.guid;
        std::string first = rows.Add(component, interfaceKey, "", type.name);
        if (keyPath.empty())
            keyPath = first;
        rows.Add(component, interfaceKey + "\\ProxyStubClsid", "", proxy);
        rows.Add(component, interfaceKey + "\\ProxyStubClsid32", "", proxy);
        rows.Add(component, interfaceKey + "\\TypeLib", "", library.guid);
        rows.Add(component, interfaceKey + "\\TypeLib", "Version", version);
    }
    return keyPath;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure("cannot read " + path);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush())
        throw Failure("cannot write " + path);
}

// A table file as the installer's import reads it: column names, column types, the table's name
// with its key columns, then one line per row, fields separated by tabs.
std::string Table(const char* header, const std::vector<std::vector<std::string>>& lines) {
    std::string text = header;
    for (const auto& line : lines) {
        for (size_t i = 0; i < line.size(); ++i)
            text += (i ? "\t" : "") + line[i];
        text += "\r\n";
    }
    return text;
}

std::vector<std::vector<std::string>> RegistryLines(const std::vector<RegistryRow>& rows) {
    std::vector<std::vector<std::string>> lines;
    for (const RegistryRow& row : rows)
        lines.push_back({row.id, "0", row.key, row.name, row.value, row.component}); // 0: HKEY_CLASSES_ROOT
    return lines;
}

int Run(int argc, char** argv) {
    std::string platform, typelib, file, folder, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        std::string* target = option == "--platform" ? &platform
                            : option == "--typelib"  ? &typelib
                            : option == "--file"     ? &file
                            : option == "--folder"   ? &folder
                            : option == "--out"      ? &out
                                                     : nullptr;
        if (!target)
            throw Failure("unknown option " + option);
        *target = argv[i + 1];
    }
    if ((platform != "win32" && platform != "win64") || typelib.empty() || file.empty() || folder.empty() ||
        out.empty() || argc % 2 == 0)
        throw Failure("usage: dorvnet_registry_rows --platform win32|win64 --typelib FILE --file FILEKEY "
                      "--folder DIRECTORY --out FOLDER");
    const bool wide = platform == "win64";

    Rows rows(file, folder);
    for (const ClassRegistration& entry : ClassRegistrations())
        AddClass(rows, entry);
    const installer::TypeLibraryFacts library = installer::ReadTypeLibrary(ReadFile(typelib));
    // The components that hold them: TypeLibrary, and in the 64-bit package TypeLibrary32 for the
    // interfaces' entries in the 32-bit view.
    std::vector<std::pair<std::string, std::string>> typeLibraryComponents; // name, key path
    typeLibraryComponents.emplace_back("TypeLibrary", AddTypeLibrary(rows, "TypeLibrary", library, platform, false));
    if (wide)
        typeLibraryComponents.emplace_back("TypeLibrary32",
                                           AddTypeLibrary(rows, "TypeLibrary32", library, platform, true));

    // The host's libraries, found as QueryPathOfRegTypeLib finds them for registration: version 1.0,
    // the neutral locale, this platform, in this package's view of the registry.
    std::vector<std::vector<std::string>> searches, locators;
    std::string condition;
    int index = 0;
    for (const GUID* host : HostTypeLibraries()) {
        std::string property = "HOSTTYPELIB" + std::to_string(++index);
        searches.push_back({property, property});
        // Type 2: the raw value; 16: in the 64-bit view.
        locators.push_back({property, "0", "TypeLib\\" + GuidText(*host) + "\\1.0\\0\\" + platform, "",
                            std::to_string(2 | (wide ? 16 : 0))});
        condition += (condition.empty() ? "" : " AND ") + property;
    }

    std::vector<std::vector<std::string>> removals;
    for (const RegistryRow& row : rows.Removals())
        removals.push_back({row.id, "0", row.key, row.name, row.component});
    WriteFile(out + "/Registry.idt",
              Table("Registry\tRoot\tKey\tName\tValue\tComponent_\r\ns72\ti2\tl255\tL255\tL0\ts72\r\nRegistry\tRegistry\r\n",
                    RegistryLines(rows.Registry())));
    WriteFile(out + "/RemoveRegistry.idt",
              Table("RemoveRegistry\tRoot\tKey\tName\tComponent_\r\ns72\ti2\tl255\tL255\ts72\r\n"
                    "RemoveRegistry\tRemoveRegistry\r\n",
                    removals));
    WriteFile(out + "/AppSearch.idt",
              Table("Property\tSignature_\r\ns72\ts72\r\nAppSearch\tProperty\tSignature_\r\n", searches));
    WriteFile(out + "/RegLocator.idt",
              Table("Signature_\tRoot\tKey\tName\tType\r\ns72\ti2\ts255\tS255\tI2\r\nRegLocator\tSignature_\r\n",
                    locators));
    // One statement per line. Attributes: 4, the key path is a registry row; 64, the condition is
    // evaluated again on a reinstall (so that a repair after the host's installation registers the
    // library); 256, a 64-bit component.
    std::string sql;
    for (const auto& [component, keyPath] : typeLibraryComponents) {
        const bool wideComponent = wide && component == "TypeLibrary";
        sql += "UPDATE Component SET KeyPath = '" + keyPath + "', Attributes = " +
               std::to_string(4 | 64 | (wideComponent ? 256 : 0)) + ", Condition = '" + condition +
               "' WHERE Component = '" + component + "'\n";
    }
    WriteFile(out + "/Components.sql", sql);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dorvnet_registry_rows: %s\n", e.what());
        return 1;
    }
}
