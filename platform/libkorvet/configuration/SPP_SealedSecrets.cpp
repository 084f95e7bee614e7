#include "SPP_SealedSecrets.h"

#include "SCA_ConfigObj.h"
#include "SCA_DataRoot.h"
#include "SCA_DataRootKey.h"
#include "SCA_SecretBox.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace {

// A configuration file and the sealed values its loader opens.
struct SealedFile {
    std::string name;
    std::vector<std::string> sealed;
};

bool OpensAll(const SealedFile& file, SCA_SecretBox& box)
{
    if (!box.HasKey())
        return false;
    return std::all_of(file.sealed.begin(), file.sealed.end(),
                       [&box](const std::string& value) { return box.Opens(value.c_str()) != 0; });
}

std::vector<std::string> EntriesOf(const std::string& root)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(root.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool EndsWith(const std::string& name, const char* end)
{
    const std::size_t n = std::strlen(end);
    return name.size() > n && name.compare(name.size() - n, n, end) == 0;
}

// A regular file (a link followed, as the loaders follow it).
bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The sealed values of a configuration file of one of kinds, read as its
// loader reads them; none for a file of no such kind, or one its loader
// cannot read (it keeps that file aside and reads no value from it).
std::vector<std::string> SealedValuesOf(const std::string& path, const std::vector<SPP_SealedFileKind>& kinds)
{
    std::vector<std::string> out;
    SCA_ConfigObj obj;
    if (!IsRegularFile(path) || !obj.Inspect(path.c_str()))
        return out;
    for (const SPP_SealedFileKind& kind : kinds) {
        if (kind.fileType != obj.GetFileType() || !kind.find)
            continue;
        kind.find(&obj, [&out](const char* sealed) {
            out.emplace_back(sealed);
            return true;
        });
        break;
    }
    return out;
}

// "secret.key.bad" is copy 0, "secret.key.bad.N" copy N; -1 for other names.
long long KeptKeyNumber(const std::string& name)
{
    const std::string stem = std::string(SCA_SECRET_KEY_FILE) + ".bad";
    if (name == stem)
        return 0;
    if (name.size() <= stem.size() + 1 || name.compare(0, stem.size() + 1, stem + ".") != 0)
        return -1;
    const std::string digits = name.substr(stem.size() + 1);
    if (digits.size() > 15 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoll(digits);
}

std::string JoinNames(const std::vector<const SealedFile*>& files)
{
    std::string out;
    for (const SealedFile* f : files)
        out += (out.empty() ? "" : ", ") + f->name;
    return out;
}

} // namespace

int SPP_SealedSecrets::CheckDataRoot(const std::vector<SPP_SealedFileKind>& kinds, std::string* problem)
{
    const std::string root = SCA_GetDataRootPath();
    if (root.empty())
        return 1;
    const std::vector<std::string> entries = EntriesOf(root);
    std::vector<SealedFile> files;
    for (const std::string& name : entries) {
        if (!EndsWith(name, ".conf"))
            continue;
        std::vector<std::string> sealed = SealedValuesOf(root + "/" + name, kinds);
        if (!sealed.empty())
            files.push_back(SealedFile{name, std::move(sealed)});
    }

    const std::string keyPath = SCA_GetSecretKeyPath();
    SCA_SecretBox box;
    struct stat st;
    const bool keyThere = lstat(keyPath.c_str(), &st) == 0;
    // The key file is read, never made here. Where nothing is sealed yet a
    // missing or damaged one is no fault (nothing is reported): the first
    // seal makes it, or says it cannot.
    SCA_SecretBox probe;
    if (!files.empty() || (keyThere && probe.ReadKey(keyPath.c_str())))
        box.LoadKey(keyPath.c_str(), 0);
    std::vector<const SealedFile*> opened;
    std::vector<const SealedFile*> unopened;
    for (const SealedFile& file : files)
        (OpensAll(file, box) ? opened : unopened).push_back(&file);
    if (unopened.empty()) {
        SCA_DataRootKey::Hold(box);
        return 1;
    }
    // A program that goes on all the same reads the key file again.
    SCA_DataRootKey::Release();
    if (!problem)
        return 0;

    const char* why = !keyThere       ? "the key file is missing"
                      : !box.HasKey() ? "the key file is damaged or cannot be read"
                                      : "it is not theirs (another data root's key)";
    std::string said = "Sealed passwords in " + JoinNames(unopened) + " cannot be opened with the key file " + keyPath +
                       ": " + why + ".";
    if (!opened.empty())
        said += " It opens those in " + JoinNames(opened) + ".";
    // Keys kept aside when a key file was replaced under a running program,
    // oldest first: each one that opens a file is named with it.
    std::vector<std::pair<long long, std::string>> kept;
    for (const std::string& name : entries)
        if (long long n = KeptKeyNumber(name); n >= 0)
            kept.emplace_back(n, name);
    std::sort(kept.begin(), kept.end());
    for (const auto& [n, name] : kept) {
        SCA_SecretBox keptBox;
        if (!keptBox.ReadKey((root + "/" + name).c_str()))
            continue;
        std::vector<const SealedFile*> opens;
        for (const SealedFile* file : unopened)
            if (OpensAll(*file, keptBox))
                opens.push_back(file);
        if (!opens.empty())
            said += " The key kept as " + root + "/" + name + " opens those in " + JoinNames(opens) + ".";
    }
    if (opened.empty())
        said += " Put back the secret.key of this data root, the one that was kept with its user.conf; nothing was "
                "changed.";
    else
        said += " No one key opens them all; nothing was changed.";
    *problem = said;
    return 0;
}
