#include "SPP_SealedSecrets.h"

#include "SCA_DataRoot.h"
#include "SCA_SecretBox.h"
#include "SCA_WipeGuard.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

namespace {

bool IsBase64(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Configuration files are small; a file larger than this is no
// configuration of ours and is left to its own loader.
constexpr std::size_t kMaxFileBytes = 64u << 20;

bool ReadFile(const std::string& path, std::string* text)
{
    // A link is followed as the configuration's loader follows it: a file
    // linked in from elsewhere holds sealed values all the same.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

bool SPP_SealedSecrets::OpensAll(const std::string& text, SCA_SecretBox* box)
{
    // Sealed values stand whole in a file: their letters are never escaped.
    // A data source holds its password as one inside its text, so every
    // place the prefix starts is looked at, not only whole values.
    constexpr std::size_t kPrefixLen = sizeof(SCA_SECRET_PREFIX) - 1;
    for (std::size_t at = text.find(SCA_SECRET_PREFIX); at != std::string::npos;
         at = text.find(SCA_SECRET_PREFIX, at + kPrefixLen)) {
        std::size_t end = at + kPrefixLen;
        while (end < text.size() && IsBase64(text[end]))
            ++end;
        std::string plain;
        SCA_WipeGuard wipePlain(plain);
        if (!box->HasKey() || !box->Open(text.substr(at, end - at).c_str(), &plain))
            return false;
    }
    return true;
}

int SPP_SealedSecrets::CheckDataRoot(std::string* problem)
{
    const std::string root = SCA_GetDataRootPath();
    if (root.empty())
        return 1;
    std::vector<std::string> names;
    if (DIR* dir = opendir(root.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::size_t len = std::strlen(e->d_name);
            if (len > 5 && e->d_name[0] != '.' && std::strcmp(e->d_name + len - 5, ".conf") == 0)
                names.emplace_back(e->d_name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    const std::string keyPath = SCA_GetSecretKeyPath();
    SCA_SecretBox box;
    bool keyTried = false;
    std::string files;
    for (const std::string& name : names) {
        std::string text;
        if (!ReadFile(root + "/" + name, &text) || text.find(SCA_SECRET_PREFIX) == std::string::npos)
            continue;
        // The key file is only read once a sealed value needs it: it is
        // never made here.
        if (!keyTried) {
            keyTried = true;
            box.LoadKey(keyPath.c_str(), 0);
        }
        if (!OpensAll(text, &box))
            files += (files.empty() ? "" : ", ") + name;
    }
    if (files.empty())
        return 1;
    if (problem) {
        struct stat st;
        const char* why = lstat(keyPath.c_str(), &st) != 0 ? "the key file is missing"
                          : !box.HasKey()                  ? "the key file is damaged or cannot be read"
                                                           : "it is not theirs (another data root's key)";
        *problem = "Sealed passwords in " + files + " cannot be opened with the key file " + keyPath + ": " + why +
                   ". Put back the secret.key of this data root, the one that was kept with its user.conf; nothing "
                   "was changed.";
    }
    return 0;
}
