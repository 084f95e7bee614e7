// Directories a scan leaves out, each with everything below it. Paths are
// absolute and kept in a normal form ('/' separators, no '.' or '..'
// components, no trailing '/'); they compare byte for byte, as Linux names
// do.
#pragma once

#include "SCA_Object.h"

#include <string>
#include <vector>

class SCA_ConfigObj;

class SCA_ExcludeDirs : public SCA_Object {
public:
    SCA_ExcludeDirs();
    ~SCA_ExcludeDirs() override;
    SCA_ExcludeDirs(const SCA_ExcludeDirs&) = default;
    SCA_ExcludeDirs& operator=(const SCA_ExcludeDirs&) = default;

    // Adds a directory; 1 also when it is there already. A relative or
    // empty path is refused (0).
    int AddExcludeDir(const char* path);
    // Adds the directories a command keeps: one field per directory, the
    // field name being the path. 0 at the first refused one.
    int AddExcludeDirs(SCA_ConfigObj* obj);
    int RemoveExcludeDir(const char* path);
    int ClearAll();
    SCA_ULONG GetCount() const { return static_cast<SCA_ULONG>(m_dirs.size()); }
    const char* GetExcludeDir(SCA_ULONG index) const;

    // 1 when the directory is one of the excluded ones or lies below one.
    int IsExcluded(const char* dirPath) const;
    // The excluded directory that holds dirPath (or is it), or null.
    const char* FindExclusion(const char* dirPath) const;
    // Takes out the system directories (kSystemDirs) that hold the input or
    // are the input: they keep system trees out of a walk that meets them
    // from above, not out of a directory the user names under one (a share
    // mounted under /run/user, a tree in /dev/shm). The walk's own skip of
    // those directories, by their exact path, still keeps them out of
    // every other input. inputPath is absolute.
    void ReleaseSystemDirsOver(const char* inputPath);

    // The normal form of an absolute path; 0 for a relative or empty one.
    static int NormalizePath(const char* path, std::string* out);

    // The directories the "exclude_dir" options of a command line name, which
    // a search leaves out in place of its command's own exclusions. Each
    // option (it may be given several times) lists directories separated by
    // blanks; a directory whose name holds a blank is written in double
    // quotes ("/srv/My Photos"), or given as the whole value of an option
    // of its own: a value without quotation marks that names an existing
    // directory whole is that directory, unless each of its blank-separated
    // words names one too (that reading is refused as ambiguous). A relative
    // directory is taken from the working directory, as the inputs are.
    static constexpr const char* kOption = "exclude_dir";
    struct OptionProblem {
        std::string path; // the directory as read (absolute), or the value (empty when it names none)
        const char* why; // "Excluded Directory Does Not Exist" ...
    };
    // 1 when options holds an "exclude_dir".
    static int HasOptionDirs(const SCA_ConfigObj* options);
    // The directories in their normal form, each once. Every one must exist
    // and be a directory: a directory that does not, a file, an ambiguous value, an unclosed quotation
    // mark or an option that names no directory refuses the whole list (0, each named in *problems), so that a
    // mistyped name never runs a search with fewer exclusions than asked.
    static int ReadOptionDirs(const SCA_ConfigObj* options, std::vector<std::string>* dirs,
                              std::vector<OptionProblem>* problems);

    // Directories a walk never enters from above: kernel and runtime views,
    // not user data, and reading some of their entries can block or change
    // state.
    static constexpr const char* kSystemDirs[] = {"/proc", "/sys", "/dev", "/run"};
    // The "." and ".." entries of a directory listing, which a walk skips.
    static bool IsDotName(const char* name)
    {
        return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
    }

private:
    std::vector<std::string> m_dirs;
};
