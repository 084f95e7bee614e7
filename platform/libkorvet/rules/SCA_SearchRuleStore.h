// The stores a rule's values are exchanged with: a configuration object
// (typed fields under the rule's keys) and XML (one child element per key,
// its text the value). Internal to the rule classes.
#pragma once

#include "SCA_ConfigSink.h"
#include "SCA_SearchRuleIo.h"

#include <pugixml.hpp>

class SCA_XmlTextBuilder;

class SCA_SearchRuleConfigWriter : public SCA_SearchRuleIo {
public:
    explicit SCA_SearchRuleConfigWriter(SCA_ConfigObj* obj) : m_tree(obj), m_sink(m_tree) {}
    explicit SCA_SearchRuleConfigWriter(SCA_ConfigSink& sink) : m_tree(nullptr), m_sink(sink) {}
    SCA_SearchRuleConfigWriter(const SCA_SearchRuleConfigWriter&) = delete;
    SCA_SearchRuleConfigWriter& operator=(const SCA_SearchRuleConfigWriter&) = delete;
    int IsLoading() const override { return 0; }
    int Ulong(const char* key, SCA_ULONG& value) override;
    int Uint64(const char* key, SCA_UINT64& value) override;
    int Text(const char* key, char* buffer, SCA_ULONG size) override;
    int HeapText(const char* key, char*& text) override;

private:
    SCA_ConfigTreeSink m_tree;
    SCA_ConfigSink& m_sink;
};

class SCA_SearchRuleConfigReader : public SCA_SearchRuleIo {
public:
    explicit SCA_SearchRuleConfigReader(SCA_ConfigObj* obj) : m_obj(obj) {}
    int IsLoading() const override { return 1; }
    int Ulong(const char* key, SCA_ULONG& value) override;
    int Uint64(const char* key, SCA_UINT64& value) override;
    int Text(const char* key, char* buffer, SCA_ULONG size) override;
    int HeapText(const char* key, char*& text) override;

private:
    SCA_ConfigObj* m_obj;
};

// Writes "<key>value</key>" lines (keys in lower case, values escaped).
class SCA_SearchRuleXmlWriter : public SCA_SearchRuleIo {
public:
    SCA_SearchRuleXmlWriter(SCA_XmlTextBuilder* builder, SCA_ULONG level) : m_builder(builder), m_level(level) {}
    int IsLoading() const override { return 0; }
    int Ulong(const char* key, SCA_ULONG& value) override;
    int Uint64(const char* key, SCA_UINT64& value) override;
    int Text(const char* key, char* buffer, SCA_ULONG size) override;
    int HeapText(const char* key, char*& text) override;

private:
    int Line(const char* key, const char* value);
    SCA_XmlTextBuilder* m_builder;
    SCA_ULONG m_level;
};

// Reads the child elements of one element; names compare without regard to
// case, since the XML reader may hand them over in upper case.
class SCA_SearchRuleXmlReader : public SCA_SearchRuleIo {
public:
    explicit SCA_SearchRuleXmlReader(const pugi::xml_node& node) : m_node(node) {}
    int IsLoading() const override { return 1; }
    int Ulong(const char* key, SCA_ULONG& value) override;
    int Uint64(const char* key, SCA_UINT64& value) override;
    int Text(const char* key, char* buffer, SCA_ULONG size) override;
    int HeapText(const char* key, char*& text) override;

    // The first child element of the node with that name, any case.
    static pugi::xml_node Child(const pugi::xml_node& node, const char* name);
    static int ParseUlong(const char* text, SCA_ULONG* value);
    static int ParseUint64(const char* text, SCA_UINT64* value);

private:
    pugi::xml_node m_node;
};
