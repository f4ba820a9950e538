#include "vireon/exports/XlsxSheetWriter.h"

#include "vireon/common/ProgramModule.h"

namespace vireon {

std::unique_ptr<XlsxSheetWriter> OpenXlsxSheetWriter(const std::filesystem::path& file,
                                                     const std::string& title, const std::string& sheetName,
                                                     std::string& error) {
    using Entry = const XlsxWriterModule* (*)();
    const auto entry =
        reinterpret_cast<Entry>(ModuleEntry(kXlsxWriterModuleFile, kXlsxWriterModuleEntry, error));
    const XlsxWriterModule* module = entry ? entry() : nullptr;
    if (!module) return nullptr;
    if (module->layout != kXlsxWriterModuleLayout) {
        error = std::string("the module ") + kXlsxWriterModuleFile + " belongs to another version of Vireon";
        return nullptr;
    }
    return module->open(file, title, sheetName, error);
}

}  // namespace vireon
