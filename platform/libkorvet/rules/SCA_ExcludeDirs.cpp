/*
 * Keeps a list of absolute directories that a walk leaves out, and reads such directories from
 * option fields. Paths given to the list first pass NormalizePath, so that duplicates, removals
 * and the test in Holds can work by plain text comparison. FindExclusion answers for a path by
 * looking for a listed directory equal to it or above it. ReadOptionDirs works apart from the
 * list: it splits option values into words, checks them against the file system and hands back
 * either normal paths or problems, without touching m_dirs.
 */
#include "SCA_ExcludeDirs.h"

#include "SCA_ConfigObj.h"
#include "SCA_Path.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

SCA_ExcludeDirs::SCA_ExcludeDirs()
{
    m_status = 1;
}

SCA_ExcludeDirs::~SCA_ExcludeDirs() = default;

// Works on the text alone, so links are not followed: /data/./a//b/../c becomes /data/a/c. A path
// that does not start with a slash is refused, and out then stays as it was.
int SCA_ExcludeDirs::NormalizePath(const char* path, std::string* out)
{
    if (!path || path[0] != '/')
        return 0;
    std::vector<std::string> parts;
    const char* p = path;
    while (*p) {
        while (*p == '/')
            ++p;
        const char* start = p;
        while (*p && *p != '/')
            ++p;
        std::string part(start, static_cast<std::size_t>(p - start));
        if (part.empty() || part == ".")
            continue;
        // Going up from the root stays at the root, so /../etc becomes /etc.
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    out->clear();
    for (const std::string& part : parts) {
        *out += '/';
        *out += part;
    }
    if (out->empty())
        out->assign(1, '/');
    return 1;
}

int SCA_ExcludeDirs::AddExcludeDir(const char* path)
{
    std::string norm;
    if (!NormalizePath(path, &norm))
        return 0;
    if (std::find(m_dirs.begin(), m_dirs.end(), norm) == m_dirs.end())
        m_dirs.push_back(norm);
    return 1;
}

int SCA_ExcludeDirs::AddExcludeDirs(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    // The directories are the field names. A bad one ends the loop with 0, and those added before
    // it stay in the list.
    for (SCA_Field* field = obj->GetHead(); field; field = field->GetNext())
        if (!field->IsConfigObj() && !AddExcludeDir(field->GetName()))
            return 0;
    return 1;
}

int SCA_ExcludeDirs::RemoveExcludeDir(const char* path)
{
    std::string norm;
    if (!NormalizePath(path, &norm))
        return 0;
    auto it = std::find(m_dirs.begin(), m_dirs.end(), norm);
    if (it == m_dirs.end())
        return 0;
    m_dirs.erase(it);
    return 1;
}

int SCA_ExcludeDirs::ClearAll()
{
    m_dirs.clear();
    return 1;
}

const char* SCA_ExcludeDirs::GetExcludeDir(SCA_ULONG index) const
{
    // The pointer leads into the list's own string and holds until the list is changed.
    return index < m_dirs.size() ? m_dirs[index].c_str() : nullptr;
}

namespace {

// 1 when dir is path or a directory above it; both in the normal form.
bool Holds(const std::string& dir, const std::string& path)
{
    // The root needs its own case: the test below would look for a slash right after it, and /usr
    // has a u there.
    if (dir == "/")
        return true;
    // The character after the common part must be a slash: /usr holds /usr/lib but not /usrlocal.
    return path.size() >= dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           (path.size() == dir.size() || path[dir.size()] == '/');
}

} // namespace

int SCA_ExcludeDirs::IsExcluded(const char* dirPath) const
{
    return FindExclusion(dirPath) ? 1 : 0;
}

const char* SCA_ExcludeDirs::FindExclusion(const char* dirPath) const
{
    if (!dirPath || m_dirs.empty())
        return nullptr;
    std::string norm;
    if (!NormalizePath(dirPath, &norm))
        return nullptr;
    // The first match in the order of adding is returned, which need not be the deepest one.
    for (const std::string& dir : m_dirs)
        if (Holds(dir, norm))
            return dir.c_str();
    return nullptr;
}

void SCA_ExcludeDirs::ReleaseSystemDirsOver(const char* inputPath)
{
    std::string norm;
    if (!NormalizePath(inputPath, &norm))
        return;
    // A listed directory goes when it is in kSystemDirs and also equal to the input or above it.
    // One that is not in kSystemDirs stays, even if it holds the input.
    auto isSystemOver = [&norm](const std::string& dir) {
        for (const char* system : kSystemDirs)
            if (dir == system)
                return Holds(dir, norm);
        return false;
    };
    m_dirs.erase(std::remove_if(m_dirs.begin(), m_dirs.end(), isSystemOver), m_dirs.end());
}

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// path made absolute from the working directory; empty when that cannot be
// known.
std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof(cwd)))
        return std::string();
    return SCA_JoinPath(cwd, path);
}

// The blank-separated words of text, those in double quotes taken whole; 0
// for a quotation mark left open.
bool SplitWords(std::string_view text, std::vector<std::string>* words)
{
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        // Quoted and unquoted pieces that touch form one word: /data/"my files"/x gives /data/my
        // files/x. An empty pair of quotation marks gives no word.
        std::string word;
        while (i < text.size() && !IsBlank(text[i])) {
            if (text[i] != '"') {
                word.push_back(text[i++]);
                continue;
            }
            const std::size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos)
                return false;
            word.append(text.substr(i + 1, close - i - 1));
            i = close + 1;
        }
        if (!word.empty())
            words->push_back(word);
    }
    return true;
}

bool Exists(const std::string& path)
{
    return SCA_IsPathExists(Absolute(path).c_str()) != 0;
}

// What an exclusion names must be a directory: a walk leaves out directories
// only, so a file named there would leave nothing out.
const char* Problem(const std::string& absolute)
{
    if (absolute.empty() || !SCA_IsPathExists(absolute.c_str()))
        return "Excluded Directory Does Not Exist";
    if (!SCA_IsDirectory(absolute.c_str()))
        return "Excluded Path Is Not A Directory";
    return nullptr;
}

} // namespace

int SCA_ExcludeDirs::HasOptionDirs(const SCA_ConfigObj* options)
{
    if (!options)
        return 0;
    for (const SCA_Field* f = options->GetHead(); f; f = f->GetNext())
        if (!f->IsConfigObj() && std::strcmp(f->GetName(), kOption) == 0)
            return 1;
    return 0;
}

int SCA_ExcludeDirs::ReadOptionDirs(const SCA_ConfigObj* options, std::vector<std::string>* dirs,
                                    std::vector<OptionProblem>* problems)
{
    dirs->clear();
    problems->clear();
    for (const SCA_Field* f = options ? options->GetHead() : nullptr; f; f = f->GetNext()) {
        if (f->IsConfigObj() || std::strcmp(f->GetName(), kOption) != 0)
            continue;
        const std::string value(f->GetValue() ? f->GetValue() : "", f->GetValueLength());
        std::vector<std::string> words;
        if (!SplitWords(value, &words)) {
            problems->push_back({value, "Unclosed Quotation Mark"});
            continue;
        }
        // An option with nothing after it would leave the command's own
        // exclusions out and put none in their place.
        if (words.empty()) {
            problems->push_back({std::string(), "No Excluded Directory Named"});
            continue;
        }
        // A value without quotation marks may be one directory whose name
        // holds blanks.
        // A blank at its start or end is part of such a name when the value
        // names a directory just as it is.
        const std::size_t first = value.find_first_not_of(" \t");
        const std::size_t last = value.find_last_not_of(" \t");
        std::string whole = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        if (whole != value && Exists(value))
            whole = value;
        // For the value my dir this asks whether something named my dir exists. If my and dir both
        // exist as well, the value could mean either and is reported; otherwise the whole value
        // becomes the one word.
        if ((words.size() > 1 || words[0] != whole) && value.find('"') == std::string::npos && Exists(whole)) {
            if (std::all_of(words.begin(), words.end(), Exists)) {
                problems->push_back({Absolute(whole), "Excluded Directory Is Ambiguous"});
                continue;
            }
            words.assign(1, whole);
        }
        for (const std::string& word : words) {
            const std::string absolute = Absolute(word);
            std::string norm;
            const char* why = Problem(absolute);
            if (!why && !NormalizePath(absolute.c_str(), &norm))
                why = "Excluded Directory Does Not Exist";
            if (why) {
                problems->push_back({absolute.empty() ? word : absolute, why});
                continue;
            }
            // Compared in the normal form, so /a and /a/ count once.
            if (std::find(dirs->begin(), dirs->end(), norm) == dirs->end())
                dirs->push_back(norm);
        }
    }
    // One problem voids the whole result: the caller gets all the directories or none, together
    // with the problems of all the fields and not just the first.
    if (!problems->empty())
        dirs->clear();
    return problems->empty() ? 1 : 0;
}
