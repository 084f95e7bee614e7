// Holds the session's polls while it lives: the update-lock counter goes up
// at construction and down (never below 0) at destruction.
#pragma once

#include "SCA_Object.h"

class SCA_ClientSession;

class SCA_ClientUpdateLock : public SCA_Object {
public:
    explicit SCA_ClientUpdateLock(SCA_ClientSession* session);
    ~SCA_ClientUpdateLock() override;

    SCA_ClientUpdateLock(const SCA_ClientUpdateLock&) = delete;
    SCA_ClientUpdateLock& operator=(const SCA_ClientUpdateLock&) = delete;

private:
    SCA_ClientSession* m_session;
};
