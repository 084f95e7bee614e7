/*
 * Reads a user's configuration file through one store: the header line is checked first, then the
 * same store, now past that line, is handed to the object to parse the body.
 */
#include "SCA_UserConfigFile.h"

#include "SCA_ConfigObj.h"
#include "SCA_StringStor.h"

#include <cstdio>
#include <cstring>

int SCA_ReadUserConfigFile(const char* path, SCA_ConfigObj* obj, SCA_ULONG* fileType, SCA_ULONG* fileVersion)
{
    SCA_StringStor store;
    store.SetLineLimit(SCA_CFG_LINE_LIMIT);
    if (!store.Open(path))
        return 0;
    std::size_t length = 0;
    const char* header = store.GetNextString(&length);
    unsigned format = 0;
    unsigned long type = 0;
    unsigned long version = 0;
    int used = 0;
    // The count from %n must equal the line length, so text after the version is refused; a zero
    // byte inside the line fails the strlen test.
    if (!header || std::strlen(header) != length ||
        std::sscanf(header, "PELMR-CONFIG %u %lu %lu%n", &format, &type, &version, &used) != 3 ||
        static_cast<std::size_t>(used) != length || format != 1 || type > 0xFFFFFFFFul || version > 0xFFFFFFFFul)
        return 0;
    // A line left over after the body counts as damage too.
    if (!obj->Deserialize(&store) || store.GetNextString(&length) || store.GetError() != SCA_STOR_OK) {
        obj->Clear();
        return 0;
    }
    *fileType = static_cast<SCA_ULONG>(type);
    if (fileVersion)
        *fileVersion = static_cast<SCA_ULONG>(version);
    return 1;
}
