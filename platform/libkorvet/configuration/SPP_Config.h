// The product configuration: what kind of product this installation is,
// where its directories are, its web addresses and default ports, its
// vendor texts, and the built-in server account.
//
// It is a file "<name>.conf" in the data root (the programs use the name
// "pelmr"); LoadConfig creates it with defaults when it is missing. The
// file holds the account's password sealed and is saved with mode 0600.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_Object.h"
#include "SCA_Types.h"
#include "SPP_Product.h"

#include <functional>

// File type and version of the product configuration file.
constexpr SCA_ULONG SPP_CONFIG_FILE_TYPE = 1001;
constexpr SCA_ULONG SPP_CONFIG_FILE_VERSION = 1;
// Version text of the product.
constexpr const char SPP_PRODUCT_VERSION[] = "18.4.12";

// Error codes of Init, LoadConfig and SaveConfig besides the SCA_CFG_ERR_
// codes of the file layer.
constexpr SCA_ULONG SPP_CFG_ERR_NAME = 100; // the name is empty or not a plain file name
constexpr SCA_ULONG SPP_CFG_ERR_NO_ROOT = 101; // no data root
constexpr SCA_ULONG SPP_CFG_ERR_CONTENT = 102; // the file is not a product configuration

class SPP_Config : public SCA_Object {
public:
    explicit SPP_Config(SCA_ULONG productType = SPP_PRODUCT_SERVER);
    ~SPP_Config() override;

    SPP_Config(const SPP_Config&) = delete;
    SPP_Config& operator=(const SPP_Config&) = delete;

    // Names the configuration: its file becomes "<data root>/<name>.conf"
    // and the settings their defaults. The name must be a plain file name
    // (no '/', not starting with '.'). 1 or 0 (error code in *error).
    int Init(const char* name, SCA_ULONG* error);
    // Reads the file; a missing file is created with the defaults. A file
    // that cannot be read is kept aside by the file layer, reported, and
    // replaced by the defaults. 1 or 0.
    int LoadConfig(SCA_ULONG* error);
    // Writes the file (mode 0600). 1 or 0.
    int SaveConfig(SCA_ULONG* error);

    // Every setting; secretForm as for the records (SPP_CfgFields.h).
    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
    // Hands found each sealed value Deserialize would open in obj (its
    // password fields; SPP_CfgSealedFinder). Changes no setting. False when
    // found ended the walk.
    bool FindSealed(SCA_ConfigObj* obj, const std::function<bool(const char* sealed)>& found);

    // Sets every setting to its default for the current product type.
    void InitDefaults();

    SCA_ULONG GetProductType() const { return m_productType; }
    void SetProductType(SCA_ULONG v) { m_productType = v; }
    int GetCommandMode() const { return m_commandMode; }
    void SetCommandMode(int v) { m_commandMode = v; }
    SCA_UINT64 GetSaveTime() const { return m_saveTime; }
    void SetSaveTime(SCA_UINT64 v) { m_saveTime = v; }
    const char* GetConfigFileName() const { return m_configFileName; }
    void SetConfigFileName(const char* text);
    const char* GetSavedProductVersion() const { return m_savedProductVersion; }
    void GetSavedProductVersion(const char* text);
    const char* GetRootDir() const { return m_rootDir; }
    void SetRootDir(const char* text);
    const char* GetHttpdDir() const { return m_httpdDir; }
    void SetHttpdDir(const char* text);
    const char* GetPluginsDir() const { return m_pluginsDir; }
    void SetPluginsDir(const char* text);
    const char* GetWebServerName() const { return m_webServerName; }
    void SetWebServerName(const char* text);
    const char* GetWebDirectory() const { return m_webDirectory; }
    void SetWebDirectory(const char* text);
    SCA_USHORT GetWebPortNumber() const { return m_webPortNumber; }
    void SetWebPortNumber(SCA_USHORT v) { m_webPortNumber = v; }
    const char* GetUpdateServerName() const { return m_updateServerName; }
    void SetUpdateServerName(const char* text);
    const char* GetUpdateResourceName() const { return m_updateResourceName; }
    void SetUpdateResourceName(const char* text);
    SCA_USHORT GetUpdatePortNumber() const { return m_updatePortNumber; }
    void SetUpdatePortNumber(SCA_USHORT v) { m_updatePortNumber = v; }
    const char* GetOnlineHelpUrl() const { return m_onlineHelpUrl; }
    void SetOnlineHelpUrl(const char* text);
    const char* GetReleaseNotesUrl() const { return m_releaseNotesUrl; }
    void SetReleaseNotesUrl(const char* text);
    const char* GetProductPageUrl() const { return m_productPageUrl; }
    void SetProductPageUrl(const char* text);
    SCA_USHORT GetControlPort() const { return m_controlPort; }
    void SetControlPort(SCA_USHORT v) { m_controlPort = v; }
    SCA_USHORT GetWebAccessPort() const { return m_webAccessPort; }
    void SetWebAccessPort(SCA_USHORT v) { m_webAccessPort = v; }
    const char* GetOemProductName() const { return m_oemProductName; }
    void SetOemProductName(const char* text);
    const char* GetOemProductUrl() const { return m_oemProductUrl; }
    void SetOemProductUrl(const char* text);
    const char* GetOemVendorName() const { return m_oemVendorName; }
    void SetOemVendorName(const char* text);
    const char* GetOemVendorUrl() const { return m_oemVendorUrl; }
    void SetOemVendorUrl(const char* text);
    SCA_ConfigObj* GetSignatures() { return &m_signatures; }

    // The built-in server account: a setting whose default is "admin" /
    // "vetro". New user configurations take their server and connect logins
    // from it.
    const char* GetDefaultUserName() const { return m_defaultUserName; }
    void SetDefaultUserName(const char* text);
    const char* GetDefaultPassword() const { return m_defaultPassword; }
    void SetDefaultPassword(const char* text);
    // 1 while the account setting still holds the published default.
    int IsDefaultAccountUnchanged() const;
    // 1 when this login is the published default account.
    static int IsBuiltInAccount(const char* userName, const char* password);

    // Product family tests: 101, 102, 112 and 138; 107 to 110 and 137.
    int IsWendrel() const;
    int IsHarvolt() const;

    // The product's name and web address (the OEM texts when set).
    const char* GetProductName() const;
    const char* GetProductUrl() const;
    // Start of the names of report files written for the product.
    const char* GetReportFilePrefix() const { return "pelimor"; }
    // Vendor line of report footers: "<vendor> - <address>".
    const char* GetReportVendorInfo();

    template <class B>
    void Bind(B& b)
    {
        b.U32("ProductType", m_productType);
        b.Int("CommandMode", m_commandMode);
        b.U64("SaveTime", m_saveTime);
        b.Text("SavedProductVersion", m_savedProductVersion);
        b.Text("RootDir", m_rootDir);
        b.Text("HttpdDir", m_httpdDir);
        b.Text("PluginsDir", m_pluginsDir);
        b.Text("WebServerName", m_webServerName);
        b.Text("WebDirectory", m_webDirectory);
        b.U16("WebPortNumber", m_webPortNumber);
        b.Text("UpdateServerName", m_updateServerName);
        b.Text("UpdateResourceName", m_updateResourceName);
        b.U16("UpdatePortNumber", m_updatePortNumber);
        b.Text("OnlineHelpUrl", m_onlineHelpUrl);
        b.Text("ReleaseNotesUrl", m_releaseNotesUrl);
        b.Text("ProductPageUrl", m_productPageUrl);
        b.U16("ControlPort", m_controlPort);
        b.U16("WebAccessPort", m_webAccessPort);
        b.Text("OemProductName", m_oemProductName);
        b.Text("OemProductUrl", m_oemProductUrl);
        b.Text("OemVendorName", m_oemVendorName);
        b.Text("OemVendorUrl", m_oemVendorUrl);
        b.Text("DefaultUserName", m_defaultUserName);
        b.Secret("DefaultPassword", m_defaultPassword);
    }

private:
    SCA_ULONG m_productType;
    int m_commandMode = 0;
    SCA_UINT64 m_saveTime = 0;
    char m_configFileName[SCA_PATH_SIZE] = {};
    char m_savedProductVersion[SCA_NAME_SIZE] = {};
    char m_rootDir[SCA_PATH_SIZE] = {};
    char m_httpdDir[SCA_PATH_SIZE] = {};
    char m_pluginsDir[SCA_PATH_SIZE] = {};
    char m_webServerName[SCA_NAME_SIZE] = {};
    char m_webDirectory[SCA_NAME_SIZE] = {};
    SCA_USHORT m_webPortNumber = 0;
    char m_updateServerName[SCA_NAME_SIZE] = {};
    char m_updateResourceName[SCA_NAME_SIZE] = {};
    SCA_USHORT m_updatePortNumber = 0;
    char m_onlineHelpUrl[SCA_NAME_SIZE] = {};
    char m_releaseNotesUrl[SCA_NAME_SIZE] = {};
    char m_productPageUrl[SCA_NAME_SIZE] = {};
    SCA_USHORT m_controlPort = 0;
    SCA_USHORT m_webAccessPort = 0;
    char m_oemProductName[SCA_NAME_SIZE] = {};
    char m_oemProductUrl[SCA_NAME_SIZE] = {};
    char m_oemVendorName[SCA_NAME_SIZE] = {};
    char m_oemVendorUrl[SCA_NAME_SIZE] = {};
    SCA_ConfigObj m_signatures{"Signatures"};
    char m_defaultUserName[SCA_NAME_SIZE] = {};
    char m_defaultPassword[SCA_NAME_SIZE] = {};
    char m_vendorInfo[2 * SCA_NAME_SIZE + 4] = {};
};
