/*
 * Sorts a file into classes by looking up its lower-cased extension in a map built from the fixed
 * table below. Load accepts one file name, empties the module and has LoadBuiltIn turn each table
 * row into a class under its group, filling the lists, the name hash and the two maps together.
 * After that DoClassify reads the extension map, and GetClassGroups and GetTopGroup lead from a
 * class back up to its groups. The category matcher takes the same path on one shared module of
 * its own.
 */
#include "SCA_ClsModule.h"

#include "SCA_FileTask.h"
#include "SCA_SearchRuleCategory.h"

#include <cstring>
#include <new>
#include <sstream>

namespace {

// One row makes one class. Rows that repeat a group name share that group, because AddGroup looks
// the name up first; a name spelt differently would start a second group.
struct BuiltInClass {
    const char* group;
    const char* name;
    // The lookup lowers the file's extension but not these words, so an upper-case entry would
    // never match.
    const char* extensions; // blank-separated, lower case
};

// The file types of the built-in module. Group names are the categories the
// file-type classification shows.
const BuiltInClass kBuiltIn[] = {
    {"Images, Pictures and Graphic Files", "JPEG Images", "jpg jpeg jpe jfif"},
    {"Images, Pictures and Graphic Files", "PNG Images", "png"},
    {"Images, Pictures and Graphic Files", "GIF Images", "gif"},
    {"Images, Pictures and Graphic Files", "Bitmap Images", "bmp dib"},
    {"Images, Pictures and Graphic Files", "TIFF Images", "tif tiff"},
    {"Images, Pictures and Graphic Files", "Web Images", "webp avif"},
    {"Images, Pictures and Graphic Files", "HEIF Images", "heic heif"},
    {"Images, Pictures and Graphic Files", "Camera RAW Images", "cr2 cr3 nef arw dng orf rw2 raf srw pef"},
    {"Images, Pictures and Graphic Files", "Vector Graphics", "svg svgz eps ai wmf emf cdr"},
    {"Images, Pictures and Graphic Files", "Icons and Cursors", "ico cur icns"},
    {"Images, Pictures and Graphic Files", "Image Editor Files", "psd xcf kra pdn"},
    {"Images, Pictures and Graphic Files", "Other Images", "pcx tga ppm pgm pbm xpm jp2 exr hdr dds"},
    {"Music and Audio Files", "MP3 Audio", "mp3"},
    {"Music and Audio Files", "AAC and MPEG-4 Audio", "aac m4a m4b"},
    {"Music and Audio Files", "Lossless Audio", "flac ape alac wv"},
    {"Music and Audio Files", "Wave Audio", "wav aif aiff"},
    {"Music and Audio Files", "Ogg and Opus Audio", "ogg oga opus"},
    {"Music and Audio Files", "Windows Media Audio", "wma"},
    {"Music and Audio Files", "MIDI and Module Music", "mid midi kar mod xm it s3m"},
    {"Music and Audio Files", "Other Audio", "amr au snd ra mka ac3 dts"},
    {"Video and Movie Files", "MPEG-4 Video", "mp4 m4v"},
    {"Video and Movie Files", "Matroska and WebM Video", "mkv webm"},
    {"Video and Movie Files", "AVI Video", "avi"},
    {"Video and Movie Files", "QuickTime Video", "mov qt"},
    {"Video and Movie Files", "Windows Media Video", "wmv asf"},
    {"Video and Movie Files", "MPEG Video", "mpg mpeg mpe m2v vob mts m2ts"},
    {"Video and Movie Files", "Flash Video", "flv f4v swf"},
    {"Video and Movie Files", "Other Video", "3gp 3g2 ogv rm rmvb divx"},
    {"Documents, Books and Help Files", "PDF Documents", "pdf"},
    {"Documents, Books and Help Files", "Word Processor Documents", "doc docx docm dot dotx odt ott rtf wpd pages"},
    {"Documents, Books and Help Files", "Spreadsheets", "xls xlsx xlsm xlt xltx ods ots csv numbers"},
    {"Documents, Books and Help Files", "Presentations", "ppt pptx pptm pps ppsx pot potx odp otp key"},
    {"Documents, Books and Help Files", "Text Files", "txt text log md markdown rst nfo"},
    {"Documents, Books and Help Files", "E-Books", "epub mobi azw azw3 fb2 djvu cbr cbz"},
    {"Documents, Books and Help Files", "Help Files", "chm hlp info man"},
    {"Documents, Books and Help Files", "PostScript and Publishing Files", "ps xps oxps pub tex dvi"},
    {"Archive, Backup and Disk Image Files", "ZIP Archives", "zip zipx"},
    {"Archive, Backup and Disk Image Files", "RAR Archives", "rar"},
    {"Archive, Backup and Disk Image Files", "7-Zip Archives", "7z"},
    {"Archive, Backup and Disk Image Files", "Tar Archives", "tar tgz tbz tbz2 txz tlz"},
    {"Archive, Backup and Disk Image Files", "Compressed Files", "gz bz2 xz lz lzma zst z lz4"},
    {"Archive, Backup and Disk Image Files", "Disk Images", "iso img dmg vhd vhdx vmdk vdi qcow2 nrg bin cue"},
    {"Archive, Backup and Disk Image Files", "Backup Files", "bak bkp old backup bkf"},
    {"Archive, Backup and Disk Image Files", "Package Files", "deb rpm apk msi cab jar war ear snap appimage"},
    {"Program and Library Files", "Executables", "exe com bat cmd run"},
    {"Program and Library Files", "Libraries", "dll so a lib dylib ocx sys ko"},
    {"Program and Library Files", "Object Files", "o obj pyc pyo class"},
    {"Source Code and Script Files", "C and C++ Source", "c cc cpp cxx h hh hpp hxx inl"},
    {"Source Code and Script Files", "Java and JVM Source", "java kt kts scala groovy"},
    {"Source Code and Script Files", "C# and .NET Source", "cs vb fs"},
    {"Source Code and Script Files", "Python Source", "py pyw"},
    {"Source Code and Script Files", "Web Pages and Scripts",
     "htm html xhtml css scss js mjs jsx tsx php asp aspx jsp"},
    {"Source Code and Script Files", "Shell Scripts", "sh bash zsh ksh csh ps1 psm1"},
    {"Source Code and Script Files", "Other Source", "go rs rb pl pm lua swift m r sql pas"},
    {"Source Code and Script Files", "Data and Configuration Files", "xml json yaml yml ini cfg conf toml"},
    {"Font Files", "Font Files", "ttf otf woff woff2 fon pfb pfa"},
    {"Database Files", "Database Files", "db sqlite sqlite3 mdb accdb dbf frm ibd odb"},
};

// Lower-case ASCII copy of an extension; longer ones are not in the table.
int LowerExtension(const char* ext, char* buffer, std::size_t size)
{
    std::size_t n = std::strlen(ext);
    // The terminator must fit as well: a buffer of 8 bytes takes 7 characters and refuses 8.
    if (n == 0 || n + 1 > size)
        return 0;
    // Runs up to and including n so that the terminating zero is copied too. 'J' becomes 'j';
    // digits and bytes outside A to Z stay as they are.
    for (std::size_t i = 0; i <= n; ++i)
        buffer[i] = (ext[i] >= 'A' && ext[i] <= 'Z') ? static_cast<char>(ext[i] - 'A' + 'a') : ext[i];
    return 1;
}

// Compares the name with the class itself, then with each group that holds it and every parent
// above, so a rule may name any level. Case counts.
int NameMatchesClass(const SCA_ClsModule& module, SCA_ClsClass* cls, const char* name)
{
    if (!name || !*name)
        return 0;
    if (std::strcmp(cls->GetClassNameA(), name) == 0)
        return 1;
    SCA_List<SCA_ClsClassGroup*> groups;
    module.GetClassGroups(cls, &groups);
    for (SCA_ListItem<SCA_ClsClassGroup*>& item : groups)
        for (SCA_ClsClassGroup* g = item.element; g; g = g->GetParentGroup())
            if (std::strcmp(g->GetGroupName(), name) == 0)
                return 1;
    return 0;
}

// Builds the shared module on the first call; C++ runs the initializer of a static local once,
// even when several threads arrive together. The module is never deleted, so its class pointers
// stay valid. If Load fails it stays empty, and DoClassify then returns 0 to MatchCategory.
SCA_ClsModule* BuiltInModule()
{
    static SCA_ClsModule* module = [] {
        auto* m = new SCA_ClsModule(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        m->Load(SCA_CLS_DEFAULT_MODULE_FILE, 1, 1, &error);
        return m;
    }();
    return module;
}

// Gives 1 for a match, 0 for none and -1 when the rule names another module or the file could not
// be classified. For song.mp3 the class is "MP3 Audio", so a rule naming that class or "Music and
// Audio Files" gives 1.
int MatchCategory(const SCA_SearchRuleCategory* rule, SCA_FileTask* task, void*)
{
    if (std::strcmp(rule->GetPluginName(), SCA_CLS_DEFAULT_MODULE_NAME) != 0)
        return -1;
    SCA_ClsModule* module = BuiltInModule();
    SCA_List<SCA_ClsClass*> classes;
    if (!module->DoClassify(task, nullptr, &classes, nullptr))
        return -1;
    // The category name wins when both are set; the class name is used when the category is empty.
    const char* wanted = *rule->GetCategoryName() ? rule->GetCategoryName() : rule->GetClassName();
    for (SCA_ListItem<SCA_ClsClass*>& item : classes)
        if (NameMatchesClass(*module, item.element, wanted))
            return 1;
    return 0;
}

} // namespace

// The module starts without classes until Load runs. If the name hash cannot be allocated,
// m_status drops from the base's 1 to 0.
SCA_ClsModule::SCA_ClsModule(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params)
    : m_config(config), m_user(user), m_params(params), m_ruleFactory(user, 1)
{
    m_classHash.reset(new (std::nothrow) SCA_NameHashTable<SCA_ClsClass*>);
    if (!m_classHash)
        m_status = 0;
}

SCA_ClsModule::~SCA_ClsModule()
{
    // The lists hold bare pointers, so the classes and groups must be deleted explicitly.
    ClearAll();
}

int SCA_ClsModule::Validate()
{
    return m_classList.Count() > 0 ? 1 : 0;
}

int SCA_ClsModule::GetClass(const char* name, SCA_ClsClass** out) const
{
    // Searches the list instead when the hash could not be allocated.
    return m_classHash ? m_classHash->GetItem(name, out) : m_classList.GetItem(name, out);
}

// Deletes the objects before clearing the lists, which would lose the pointers. Both maps refer to
// the same objects and must be emptied too, or later lookups would return deleted classes.
int SCA_ClsModule::ClearAll()
{
    for (SCA_ListItem<SCA_ClsClass*>& item : m_classList)
        delete item.element;
    m_classList.Clear();
    for (SCA_ListItem<SCA_ClsClassGroup*>& item : m_groupList)
        delete item.element;
    m_groupList.Clear();
    // May leave the hash null when memory is short; AddClass then fails, so a following Load
    // reports error 12.
    m_classHash.reset(new (std::nothrow) SCA_NameHashTable<SCA_ClsClass*>);
    m_byExtension.clear();
    m_firstGroup.clear();
    return 1;
}

// The name is checked before anything changes, so a refused file leaves the loaded classes intact,
// while a failure during building leaves the module empty.
int SCA_ClsModule::Load(const char* fileName, int, int, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    // Keeps what follows the last slash, so "/opt/modules/pelmr-filetype.builtin" and the bare
    // name both pass. A null name stays null and is refused.
    const char* base = fileName ? std::strrchr(fileName, '/') : nullptr;
    base = base ? base + 1 : fileName;
    if (!base || std::strcmp(base, SCA_CLS_DEFAULT_MODULE_FILE) != 0) {
        if (error)
            *error = SCA_CLS_ERR_UNKNOWN_MODULE;
        return 0;
    }
    ClearAll();
    if (!LoadBuiltIn()) {
        ClearAll();
        if (error)
            *error = 12; // ENOMEM
        return 0;
    }
    return 1;
}

// Returns the group that already has this name or makes a new one, so the twelve image rows end up
// in one group. Null means the group could not be made or stored.
SCA_ClsClassGroup* SCA_ClsModule::AddGroup(const char* name)
{
    SCA_ClsClassGroup* group = nullptr;
    if (m_groupList.GetItem(name, &group))
        return group;
    group = new (std::nothrow) SCA_ClsClassGroup;
    if (!group)
        return nullptr;
    group->SetGroupName(name);
    SCA_ULONG id = SCA_NONE;
    // Until the list takes the group nothing else refers to it, so a failure has to delete it
    // here.
    if (!m_groupList.AddItemToTail(group, name, &id)) {
        delete group;
        return nullptr;
    }
    group->SetGroupId(id);
    return group;
}

// Enters a new class in the class list, the name hash, the group's list and both maps; these must
// stay in step, since each serves a different lookup.
SCA_ClsClass* SCA_ClsModule::AddClass(SCA_ClsClassGroup* group, const char* name, const char* extensions)
{
    auto* cls = new (std::nothrow) SCA_ClsClass(m_user);
    if (!cls || !cls->SetClassName(name)) {
        delete cls;
        return nullptr;
    }
    SCA_ULONG id = SCA_NONE;
    if (!m_classList.AddItemToTail(cls, name, &id)) {
        delete cls;
        return nullptr;
    }
    cls->SetClassId(id);
    // The class list now holds the class, so the failures below return without deleting it.
    // ClearAll, called by Load on failure, frees it; a delete here would free it twice.
    if (!m_classHash || !m_classHash->AddItem(cls, name))
        return nullptr;
    if (!group->GetClassList()->AddItemToTail(cls, name, id))
        return nullptr;
    m_firstGroup.emplace(cls, group);
    // Splits at blanks, so "tif tiff" gives two keys leading to the same class. Each key holds a
    // vector, so an extension listed in several rows would yield all their classes in table order.
    std::istringstream words(extensions);
    std::string ext;
    while (words >> ext) {
        cls->GetExtensions()->push_back(ext);
        m_byExtension[ext].push_back(cls);
    }
    return cls;
}

int SCA_ClsModule::LoadBuiltIn()
{
    SetModuleName(SCA_CLS_DEFAULT_MODULE_NAME);
    SetFileName(SCA_CLS_DEFAULT_MODULE_FILE);
    SetModuleVersion("1.0");
    SetModuleStatus("Built-in");
    SetMode(1); // classes by extension
    SetProtected(1);
    // The strings and maps filled by AddClass throw when memory runs out. Catching that here turns
    // it into the same 0 as a null result, and Load can clear the half-built module.
    try {
        for (const BuiltInClass& entry : kBuiltIn) {
            SCA_ClsClassGroup* group = AddGroup(entry.group);
            if (!group || !AddClass(group, entry.name, entry.extensions))
                return 0;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// A missing, overlong or unlisted extension gives 1 with an empty list. 0 is left for null
// arguments, a module without classes or a result that cannot be stored.
int SCA_ClsModule::DoClassify(SCA_FileTask* task, SCA_Event*, SCA_List<SCA_ClsClass*>* out, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!out || !task || m_classList.Count() == 0)
        return 0;
    out->Clear();
    // The extension held by the task comes first; if it is empty, one is sought in the file name,
    // or in the full name when that is empty too.
    const char* ext = task->GetWholeFileExt();
    if (!*ext)
        ext = SCA_FileTask::FindExtension(*task->GetFileName() ? task->GetFileName() : task->GetFullName());
    char lower[SCA_NAME_SIZE];
    if (!LowerExtension(ext, lower, sizeof(lower)))
        return 1;
    // An extension "JPG" arrives as "jpg" and finds "JPEG Images". The map's [] operator would
    // insert missing keys and so change data that several threads may be reading.
    auto found = m_byExtension.find(lower);
    if (found == m_byExtension.end())
        return 1;
    for (SCA_ClsClass* cls : found->second)
        if (!out->AddItemToTail(cls, cls->GetClassId()))
            return 0;
    return 1;
}

int SCA_ClsModule::GetClassGroups(SCA_ClsClass* cls, SCA_List<SCA_ClsClassGroup*>* out) const
{
    if (!out)
        return 0;
    out->Clear();
    if (!cls)
        return 0;
    for (SCA_ListItem<SCA_ClsClassGroup*>& item : m_groupList) {
        SCA_ClsClassGroup* g = item.element;
        // Compares pointers, not names, and stops at the first hit so that a group is listed once.
        for (SCA_ListItem<SCA_ClsClass*>& c : *g->GetClassList())
            if (c.element == cls) {
                out->AddItemToTail(g, g->GetGroupId());
                break;
            }
    }
    return out->Count() ? 1 : 0;
}

SCA_ClsClassGroup* SCA_ClsModule::GetTopGroup(SCA_ClsClass* cls) const
{
    auto found = m_firstGroup.find(cls);
    SCA_ClsClassGroup* g = found != m_firstGroup.end() ? found->second : nullptr;
    // The map knows the classes made by AddClass; the scan covers a class put into a group through
    // the lists the module hands out.
    if (!g) {
        SCA_List<SCA_ClsClassGroup*> groups;
        if (GetClassGroups(cls, &groups))
            groups.GetHeadItem(&g);
    }
    // A parent chain that loops would never end; the depth bounds it.
    for (int depth = 0; g && g->GetParentGroup() && depth < 1000; ++depth)
        g = g->GetParentGroup();
    return g;
}

// Registers the function without building anything; the shared module is made when a rule naming
// it is first matched.
void SCA_ClsModule::InstallCategoryMatcher()
{
    SCA_SearchRuleCategory::SetCategoryMatcher(&MatchCategory, nullptr);
}
