#include "vireon/exports/ExportNames.h"

#include "vireon/storage/UserDatabaseFile.h"

namespace vireon {

std::string NumberedExportName(int k, std::string_view kind, std::string_view recordFileName,
                               std::string_view extension) {
    std::string name = std::to_string(k);
    name += '-';
    name += kind;
    name += '-';
    name += SafeFileNamePart(recordFileName);
    name += extension;
    return name;
}

}  // namespace vireon
