// The log of one network scan: what each worker found or failed on, read by
// the GUI thread while the workers add to it. Host and share names from the
// network are kept as shown text (control characters escaped); no entry
// ever holds a credential.
#pragma once

#include "SCA_Object.h"
#include "SCA_Types.h"

#include <mutex>
#include <string>
#include <vector>

struct tagSCA_NET_ENUM_MESSAGE {
    SCA_ULONG level = 0; // 3 note, 4 warning, 5 failure
    std::string text;
};

class SCA_NetEnumLog : public SCA_Object {
public:
    // At most this many entries are kept; later ones are counted only.
    static constexpr std::size_t MAX_MESSAGES = 10000;

    void AddMessage(SCA_ULONG level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The entries from position first on.
    std::vector<tagSCA_NET_ENUM_MESSAGE> GetMessages(std::size_t first = 0) const;
    std::size_t GetCount() const;
    std::size_t GetDropped() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<tagSCA_NET_ENUM_MESSAGE> m_messages;
    std::size_t m_dropped = 0;
};
