/*
 * Fills, loads and saves the settings of one installation. A new object holds usable defaults at
 * once, but LoadConfig and SaveConfig refuse to work until a file name is set, normally by Init.
 * LoadConfig passes the file through Deserialize and may itself call SaveConfig, either to write a
 * fresh file or to seal a password it found in clear. SaveConfig passes the settings through
 * Serialize, which writes the signatures as a nested object. The report texts prefer the OEM
 * fields and fall back to the product's own.
 */
#include "SPP_Config.h"

#include "SCA_DataRoot.h"
#include "SCA_DataRootKey.h"
#include "SCA_Report.h"
#include "SCA_Time.h"
#include "SCA_WipeGuard.h"
#include "SPP_CfgFields.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char kSite[] = "pelimor.example.org";

// The error pointer is optional. Init, LoadConfig and SaveConfig first set it to SCA_CFG_ERR_NONE,
// so after a success the caller does not find the code of an earlier failure.
void SetError(SCA_ULONG* error, SCA_ULONG code)
{
    if (error)
        *error = code;
}

} // namespace

SPP_Config::SPP_Config(SCA_ULONG productType) : m_productType(productType)
{
    // The product type must be set before this call, because the default ports are derived from
    // it.
    InitDefaults();
    m_status = 1;
}

SPP_Config::~SPP_Config()
{
    // The password is held in clear while the object lives, so it is overwritten before the memory
    // is given back.
    SCA_Wipe(m_defaultPassword);
}

// The product type is an input here and is not reset. SetProductType alone does not move the
// ports: they follow a new type only when this runs again.
void SPP_Config::InitDefaults()
{
    std::string root = SCA_GetDataRootPath();
    m_commandMode = 0;
    m_saveTime = 0;
    sca_set_record_text(m_savedProductVersion, SPP_PRODUCT_VERSION);
    sca_set_record_text(m_rootDir, root.c_str());
    // The web interface's files are shipped with the program, not kept per
    // data root.
    sca_set_record_text(m_httpdDir, PELMR_HTTPD_DIR);
    // Without a data root the directory stays empty; joining would give "/plugins" at the top of
    // the file system. The joined string is a temporary that lives until the call has returned, so
    // its pointer is valid there.
    sca_set_record_text(m_pluginsDir, root.empty() ? "" : (root + "/plugins").c_str());
    sca_set_record_text(m_webServerName, kSite);
    sca_set_record_text(m_webDirectory, "/");
    m_webPortNumber = 443;
    sca_set_record_text(m_updateServerName, kSite);
    sca_set_record_text(m_updateResourceName, "/updates/pelmr.xml");
    m_updatePortNumber = 443;
    sca_set_record_text(m_onlineHelpUrl, "https://pelimor.example.org/help/");
    sca_set_record_text(m_releaseNotesUrl, "https://pelimor.example.org/release-notes/");
    sca_set_record_text(m_productPageUrl, "https://pelimor.example.org/");
    // Both ports become 0 for a product type that SPP_IsKnownProduct does not accept.
    m_controlPort = SPP_GetControlPort(m_productType);
    m_webAccessPort = SPP_GetWebAccessPort(m_productType);
    // An empty OEM text means "not set": GetProductName, GetProductUrl and GetReportVendorInfo
    // then use the product's own texts.
    m_oemProductName[0] = 0;
    m_oemProductUrl[0] = 0;
    m_oemVendorName[0] = 0;
    m_oemVendorUrl[0] = 0;
    m_signatures.Clear();
    sca_set_record_text(m_defaultUserName, SPP_BUILTIN_USER_NAME);
    sca_set_record_text(m_defaultPassword, SPP_BUILTIN_PASSWORD);
}

// Only names the file and resets the settings; nothing is read until LoadConfig. With the data
// root "/data", the name "pelmr" gives "/data/pelmr.conf". A bad name or a missing root is refused
// before any setting changes, while a path that is too long is found after the reset.
int SPP_Config::Init(const char* name, SCA_ULONG* error)
{
    SetError(error, SCA_CFG_ERR_NONE);
    // The name may come from a command line: it names a file in the data
    // root and nothing else.
    if (!name || !*name || name[0] == '.' || std::strchr(name, '/') || std::strlen(name) > 200) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_Config::Init: invalid configuration name");
        SetError(error, SPP_CFG_ERR_NAME);
        return 0;
    }
    std::string root = SCA_GetDataRootPath();
    if (root.empty()) {
        SetError(error, SPP_CFG_ERR_NO_ROOT);
        return 0;
    }
    InitDefaults();
    std::string path = root + "/" + name + ".conf";
    // A path that does not fit the field fails here, so that no file is opened under a shortened
    // name.
    if (!sca_set_record_text(m_configFileName, path.c_str())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_Config::Init: configuration path too long - %s", path.c_str());
        SetError(error, SPP_CFG_ERR_NAME);
        return 0;
    }
    return 1;
}

int SPP_Config::LoadConfig(SCA_ULONG* error)
{
    SetError(error, SCA_CFG_ERR_NONE);
    if (!m_configFileName[0]) {
        SetError(error, SPP_CFG_ERR_NAME);
        return 0;
    }
    SCA_ConfigObj obj("ProductConfig");
    SCA_ULONG err = SCA_CFG_ERR_NONE;
    // Load's error code decides what happens to a file that did not load: an I/O error or a
    // foreign file type leaves it alone, anything else leads to the defaults being saved under its
    // name.
    if (obj.Load(m_configFileName, SPP_CONFIG_FILE_TYPE, &err)) {
        SPP_SecretsRead secrets;
        if (Deserialize(&obj)) {
            // A password read in clear is sealed at once (unless a sealed
            // one did not open: the save would lose it); the configuration
            // is used either way.
            SCA_ULONG saveError = 0;
            // SaveConfig runs only when a password was in clear and MustSeal holds. The report
            // follows when the save is not allowed or fails. Its code goes to a local variable, so
            // the caller still sees success with SCA_CFG_ERR_NONE.
            if (secrets.InClear() && (!secrets.MustSeal() || !SaveConfig(&saveError)))
                SCA_REPORT(SCA_LEVEL_ERROR,
                           "SPP_Config::LoadConfig: product configuration %s holds a password in clear and cannot be "
                           "saved with it sealed; it stays in clear until the next save",
                           m_configFileName);
            return 1;
        }
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_Config::LoadConfig: invalid product configuration - %s", m_configFileName);
        SetError(error, SPP_CFG_ERR_CONTENT);
        return 0;
    }
    if (err == SCA_CFG_ERR_IO || err == SCA_CFG_ERR_FILE_TYPE) {
        // Not ours to replace: a file we cannot read, or some other file.
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_Config::LoadConfig: cannot load product configuration - %s", m_configFileName);
        SetError(error, err);
        return 0;
    }
    // A missing file is the normal first start and gets no warning.
    if (err != SCA_CFG_ERR_NOT_FOUND)
        SCA_REPORT(SCA_LEVEL_WARNING, "SPP_Config::LoadConfig: product configuration replaced by the defaults - %s",
                   m_configFileName);
    // Missing or unreadable (kept aside as .bad): start from the defaults.
    std::string keep = m_configFileName;
    InitDefaults();
    sca_set_record_text(m_configFileName, keep.c_str());
    // The result is that of the save: if the new file cannot be written, loading fails although
    // the defaults are already in memory.
    return SaveConfig(error);
}

int SPP_Config::SaveConfig(SCA_ULONG* error)
{
    SetError(error, SCA_CFG_ERR_NONE);
    if (!m_configFileName[0]) {
        SetError(error, SPP_CFG_ERR_NAME);
        return 0;
    }
    SCA_UINT64 previous = m_saveTime;
    // The time is one of the serialized fields, so it has to be set before Serialize. The old
    // value is kept to be put back if the save fails.
    m_saveTime = SCA_GetAbsTime();
    SCA_ConfigObj obj("ProductConfig");
    SCA_ULONG err = SCA_CFG_ERR_NONE;
    int ok = Serialize(&obj, 0);
    // The data root's key file must stay the key of the sealed values there,
    // whether this file seals any or not: one taken away or replaced is put
    // back (a seal that needs it has failed above where it cannot be).
    if (ok)
        SCA_DataRootKey::KeepKeyFile();
    if (!ok || !obj.Save(m_configFileName, SPP_CONFIG_FILE_TYPE, SPP_CONFIG_FILE_VERSION, &err, 0600)) {
        m_saveTime = previous;
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_Config::SaveConfig: cannot save product configuration - %s", m_configFileName);
        // A failed Serialize leaves err at SCA_CFG_ERR_NONE, so it is reported as an I/O error;
        // otherwise the file layer's own code is passed on.
        SetError(error, err != SCA_CFG_ERR_NONE ? err : SCA_CFG_ERR_IO);
        return 0;
    }
    return 1;
}

int SPP_Config::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    if (!spp_write_fields(this, obj, secretForm))
        return 0;
    // No empty "Signatures" object is written, which is why Deserialize accepts an object without
    // one.
    if (m_signatures.GetFieldCount() == 0)
        return 1;
    SCA_ConfigObj* sig = obj->AddConfigObj("Signatures");
    return sig && sig->SetContent(&m_signatures);
}

bool SPP_Config::FindSealed(SCA_ConfigObj* obj, const SPP_SealedFound& found)
{
    // As Deserialize: an object that names no product is not read.
    if (!obj || !obj->IsFieldExists("ProductType"))
        return true;
    return spp_find_sealed(this, obj, found);
}

int SPP_Config::Deserialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    // Only an object that names its product is a product configuration.
    if (!obj->IsFieldExists("ProductType"))
        return 0;
    if (!spp_read_fields(this, obj, "SPP_Config::Deserialize"))
        return 0;
    SCA_ConfigObj* sig = nullptr;
    if (obj->GetField("Signatures", &sig))
        return m_signatures.SetContent(sig);
    return 1;
}

// This setter and those below change only the object in memory; SaveConfig makes the change last.
// The text here is the whole path, used as given, without the name check or the ".conf" of Init.
void SPP_Config::SetConfigFileName(const char* text)
{
    sca_set_record_text(m_configFileName, text);
}
// This overload stores the text; the const one without a parameter returns it.
void SPP_Config::GetSavedProductVersion(const char* text)
{
    sca_set_record_text(m_savedProductVersion, text);
}
void SPP_Config::SetRootDir(const char* text)
{
    sca_set_record_text(m_rootDir, text);
}
void SPP_Config::SetHttpdDir(const char* text)
{
    sca_set_record_text(m_httpdDir, text);
}
void SPP_Config::SetPluginsDir(const char* text)
{
    sca_set_record_text(m_pluginsDir, text);
}
void SPP_Config::SetWebServerName(const char* text)
{
    sca_set_record_text(m_webServerName, text);
}
void SPP_Config::SetWebDirectory(const char* text)
{
    sca_set_record_text(m_webDirectory, text);
}
void SPP_Config::SetUpdateServerName(const char* text)
{
    sca_set_record_text(m_updateServerName, text);
}
void SPP_Config::SetUpdateResourceName(const char* text)
{
    sca_set_record_text(m_updateResourceName, text);
}
void SPP_Config::SetOnlineHelpUrl(const char* text)
{
    sca_set_record_text(m_onlineHelpUrl, text);
}
void SPP_Config::SetReleaseNotesUrl(const char* text)
{
    sca_set_record_text(m_releaseNotesUrl, text);
}
void SPP_Config::SetProductPageUrl(const char* text)
{
    sca_set_record_text(m_productPageUrl, text);
}
void SPP_Config::SetOemProductName(const char* text)
{
    sca_set_record_text(m_oemProductName, text);
}
void SPP_Config::SetOemProductUrl(const char* text)
{
    sca_set_record_text(m_oemProductUrl, text);
}
void SPP_Config::SetOemVendorName(const char* text)
{
    sca_set_record_text(m_oemVendorName, text);
}
void SPP_Config::SetOemVendorUrl(const char* text)
{
    sca_set_record_text(m_oemVendorUrl, text);
}
void SPP_Config::SetDefaultUserName(const char* text)
{
    sca_set_record_text(m_defaultUserName, text);
}
void SPP_Config::SetDefaultPassword(const char* text)
{
    sca_set_secret_text(m_defaultPassword, text);
}

// Both texts must match exactly, including case. A null name or password is no match.
int SPP_Config::IsBuiltInAccount(const char* userName, const char* password)
{
    return userName && password && std::strcmp(userName, SPP_BUILTIN_USER_NAME) == 0 &&
                   std::strcmp(password, SPP_BUILTIN_PASSWORD) == 0
               ? 1
               : 0;
}

int SPP_Config::IsDefaultAccountUnchanged() const
{
    return IsBuiltInAccount(m_defaultUserName, m_defaultPassword);
}

int SPP_Config::IsWendrel() const
{
    switch (m_productType) {
    case 101:
    case 102:
    case 112:
    case 138: return 1;
    default: return 0;
    }
}

int SPP_Config::IsHarvolt() const
{
    switch (m_productType) {
    case 107:
    case 108:
    case 109:
    case 110:
    case 137: return 1;
    default: return 0;
    }
}

// Name and address fall back separately, so an OEM name without an OEM address is shown with the
// product's own page.
const char* SPP_Config::GetProductName() const
{
    return m_oemProductName[0] ? m_oemProductName : SPP_GetProductName(m_productType);
}

const char* SPP_Config::GetProductUrl() const
{
    return m_oemProductUrl[0] ? m_oemProductUrl : m_productPageUrl;
}

// The text is built in a member, so the returned pointer lives as long as the object and its
// content changes with the next call. The buffer holds two full name fields, the " - " between
// them and the terminator. An OEM address without a vendor name is ignored.
const char* SPP_Config::GetReportVendorInfo()
{
    if (m_oemVendorName[0])
        std::snprintf(m_vendorInfo, sizeof(m_vendorInfo), "%s%s%s", m_oemVendorName, m_oemVendorUrl[0] ? " - " : "",
                      m_oemVendorUrl);
    else
        std::snprintf(m_vendorInfo, sizeof(m_vendorInfo), "%s - %s", SPP_GetFamilyName(m_productType),
                      m_productPageUrl);
    return m_vendorInfo;
}
