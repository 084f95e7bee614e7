// Databases for the tests of the report database, one per test: an SQLite
// file in the test's sandbox, or a new database on the PostgreSQL server
// named by PELMR_PG_DSN (an ODBC connection string; ./test.sh starts a
// throwaway server and sets it). Without that server the PostgreSQL cases are
// skipped with a message, except under CI (CI=true), where they fail.
#pragma once

#include "SCA_SqlInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace pelmr_test {

inline const char* SqlKindName(const testing::TestParamInfo<std::string>& info)
{
    static thread_local std::string name;
    name = info.param;
    return name.c_str();
}

class TestDatabase {
public:
    ~TestDatabase() { Drop(); }

    // Makes the database of a kind ("sqlite" or "postgresql") and gives its
    // connection string. An empty string with a skip or failure recorded when
    // the kind cannot be reached.
    std::string Open(const std::string& kind, const std::string& sandboxDir)
    {
        if (kind == "sqlite")
            return "Driver=SQLite3;Database=" + sandboxDir + "/test.db;Timeout=30000";
        const char* dsn = std::getenv("PELMR_PG_DSN");
        if (!dsn || !*dsn) {
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true")
                ADD_FAILURE() << "PELMR_PG_DSN is not set: the PostgreSQL tests must run under CI";
            else
                GTEST_LOG_(INFO) << "skipping: no PostgreSQL server (PELMR_PG_DSN not set; ./test.sh starts one)";
            return std::string();
        }
        char error[1024] = {};
        if (!m_admin.Connect(dsn, nullptr, nullptr, error, sizeof(error))) {
            ADD_FAILURE() << "cannot reach the PostgreSQL server of PELMR_PG_DSN: " << error;
            return std::string();
        }
        static std::atomic<int> counter{0};
        m_name = "pelmr_t_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        SCA_ULONG st = 0;
        m_admin.CreateSqlStatement(&st);
        m_admin.ExecuteSqlStatement(st, ("DROP DATABASE IF EXISTS " + m_name + ";").c_str());
        if (!m_admin.ExecuteSqlStatement(st, ("CREATE DATABASE " + m_name + ";").c_str())) {
            ADD_FAILURE() << "cannot create a test database: " << m_admin.GetLastError();
            m_name.clear();
            return std::string();
        }
        m_admin.DeleteSqlStatement(st);
        // The same server with the new database in place of the named one.
        std::string conn;
        std::string rest = dsn;
        while (!rest.empty()) {
            std::size_t end = rest.find(';');
            std::string part = rest.substr(0, end);
            rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
            if (strncasecmp(part.c_str(), "Database=", 9) != 0 && !part.empty())
                conn += part + ";";
        }
        return conn + "Database=" + m_name;
    }

    // Drops the PostgreSQL database (every connection to it must be closed
    // or will be ended).
    void Drop()
    {
        if (m_name.empty())
            return;
        SCA_ULONG st = 0;
        if (m_admin.CreateSqlStatement(&st)) {
            m_admin.ExecuteSqlStatement(st, ("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE);").c_str());
            m_admin.DeleteSqlStatement(st);
        }
        m_admin.Disconnect();
        m_name.clear();
    }

private:
    SCA_SqlInterface m_admin;
    std::string m_name;
};

// A data source of the test's own, given by name as a user sets one up: an
// odbc.ini in dir whose entry name holds the keys of a connection string
// (with the names the drivers read from a data source besides:
// "Servername", "Username", "Password"). ODBCINI names that file while the
// object lives, for this process and the programs it starts.
class NamedDataSource {
public:
    NamedDataSource(const std::string& name, const std::string& conn, const std::string& dir)
    {
        std::string entry = "[" + name + "]\n";
        std::string rest = conn;
        while (!rest.empty()) {
            std::size_t end = rest.find(';');
            std::string part = rest.substr(0, end);
            rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
            std::size_t eq = part.find('=');
            if (eq == std::string::npos)
                continue;
            std::string key = part.substr(0, eq);
            std::string value = part.substr(eq + 1);
            entry += key + " = " + value + "\n";
            if (strcasecmp(key.c_str(), "Server") == 0)
                entry += "Servername = " + value + "\n";
            else if (strcasecmp(key.c_str(), "Uid") == 0)
                entry += "Username = " + value + "\n";
            else if (strcasecmp(key.c_str(), "Pwd") == 0)
                entry += "Password = " + value + "\n";
        }
        m_file = dir + "/odbc.ini";
        std::ofstream(m_file) << entry;
#ifdef PELMR_SANITIZED
        // The driver manager's library of data-source entries keeps what a
        // driver read of an entry for the life of the process, and is
        // unloaded when the last connection ends: kept loaded here, the leak
        // checker names it (tests/lsan.supp) instead of an unknown module.
        dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
#endif
        const char* old = std::getenv("ODBCINI");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("ODBCINI", m_file.c_str(), 1);
    }
    ~NamedDataSource()
    {
        if (m_hadOld)
            setenv("ODBCINI", m_old.c_str(), 1);
        else
            unsetenv("ODBCINI");
    }
    NamedDataSource(const NamedDataSource&) = delete;
    NamedDataSource& operator=(const NamedDataSource&) = delete;

private:
    std::string m_file;
    std::string m_old;
    bool m_hadOld = false;
};

} // namespace pelmr_test

// Opens the test database of the test's kind into `conn`, or leaves the
// test (skipped, or failed under CI).
#define PELMR_OPEN_TEST_DB(db, kind, dir, conn)                                                                        \
    do {                                                                                                               \
        conn = (db).Open((kind), (dir));                                                                               \
        if (conn.empty()) {                                                                                            \
            if (HasFailure())                                                                                          \
                GTEST_FAIL() << "no test database";                                                                    \
            GTEST_SKIP() << "no PostgreSQL server";                                                                    \
        }                                                                                                              \
    } while (0)
