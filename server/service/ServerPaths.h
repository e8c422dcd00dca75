// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the server keeps its files. DataFolder holds config.ini, log.txt, block.txt, the known
// clients and the secret key; the documents folder holds the default phrase file.
#include <filesystem>

namespace vnt {

struct ServerPaths {
    std::filesystem::path dataDir;
    std::filesystem::path documentsDir;
    std::filesystem::path programFile;

    // The data folder, created with its parents when missing (every call, as it may vanish).
    std::filesystem::path DataFolder() const;
    // documentsDir/Vantor, the default phrase file's folder.
    std::filesystem::path DefaultPhraseFolder() const { return documentsDir / "Vantor"; }
    // documentsDir/Vantor/phrases.vtp; the Vantor folder is created when missing. Falls back to
    // the program's folder when it cannot be created.
    std::filesystem::path DefaultPhraseFile() const;

    // --data-dir, else $VANTOR_DATA_DIR, else /var/lib/vantor-server for root, else
    // ${XDG_DATA_HOME:-~/.local/share}/vantor-server. The documents folder likewise from
    // --documents-dir, $VANTOR_DOCUMENTS_DIR, /srv for root, ~/Documents.
    static ServerPaths Resolve(const char* dataDirOption, const char* documentsDirOption);
};

}  // namespace vnt
