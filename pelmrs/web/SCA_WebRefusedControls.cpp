/*
 * Walks a page's markup once from left to right and edits in place the links, buttons and forms
 * whose target the refused callback turns down. The loop in SCA_WebRefuseControls finds each tag,
 * the small helpers read its name and attributes, and Disable or a replacement changes the text.
 * Positions are offsets into the string, so an edit that changes its length must also move the
 * offsets behind it. A refused form is remembered by its end offset until the scan passes it.
 */
#include "SCA_WebRefusedControls.h"

#include <cctype>

namespace {

// The value of the attribute in the tag ("" without it).
std::string Attribute(std::string_view tag, std::string_view name)
{
    // Single quotes are tried first, then double. The space before the name keeps a longer one
    // from matching: "page" is not found in data-page='x'.
    for (char quote : {'\'', '"'}) {
        std::string key = " " + std::string(name) + "=" + quote;
        std::size_t at = tag.find(key);
        if (at == std::string_view::npos)
            continue;
        at += key.size();
        std::size_t end = tag.find(quote, at);
        if (end != std::string_view::npos)
            return std::string(tag.substr(at, end - at));
    }
    return std::string();
}

bool HasAttribute(std::string_view tag, std::string_view name)
{
    std::string key = " " + std::string(name);
    // A hit counts only when the name ends there; a longer name that begins alike is passed over
    // and the search goes on.
    for (std::size_t at = tag.find(key); at != std::string_view::npos; at = tag.find(key, at + 1)) {
        char after = at + key.size() < tag.size() ? tag[at + key.size()] : '>';
        if (after == '>' || after == ' ' || after == '=')
            return true;
    }
    return false;
}

// The character after the name must end it, so "a" does not match <article>.
bool StartsWithTag(const std::string& html, std::size_t at, std::string_view name)
{
    if (html.compare(at + 1, name.size(), name) != 0)
        return false;
    char after = at + 1 + name.size() < html.size() ? html[at + 1 + name.size()] : 0;
    return after == ' ' || after == '>';
}

// 1 when the markup shows any text besides its tags.
bool HasText(std::string_view markup)
{
    bool inTag = false;
    // An entity such as &nbsp; counts as text. The cast is needed because isspace is undefined for
    // negative char values.
    for (char c : markup) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag && !std::isspace(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}

// Adds " disabled" to the tag that ends at end ('>'), unless it has it.
// The length added.
std::size_t Disable(std::string* html, std::size_t at, std::size_t end)
{
    if (HasAttribute(std::string_view(*html).substr(at, end - at + 1), "disabled"))
        return 0;
    html->insert(end, " disabled");
    return 9;
}

bool IsSubmit(std::string_view tag)
{
    std::string type = Attribute(tag, "type");
    return type == "submit" || tag.find(" type=submit") != std::string_view::npos ||
           HasAttribute(tag, "data-submit-mode");
}

} // namespace

void SCA_WebRefuseControls(std::string* html, const std::function<bool(std::string_view url)>& refused)
{
    std::string& text = *html;
    // The end of the form whose buttons are disabled (npos: none).
    std::size_t formEnd = std::string::npos;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        std::size_t end = text.find('>', at);
        if (end == std::string::npos)
            return;
        std::string_view tag = std::string_view(text).substr(at, end - at + 1);
        // Past its end the refused form is forgotten, so the buttons of later forms stay enabled.
        if (formEnd != std::string::npos && at >= formEnd)
            formEnd = std::string::npos;
        if (StartsWithTag(text, at, "a")) {
            std::string url = Attribute(tag, "href");
            std::size_t close = text.find("</a>", end);
            if (!url.empty() && close != std::string::npos && refused(url)) {
                std::string content = text.substr(end + 1, close - end - 1);
                std::string kept = HasText(content) ? "<span class='refused'>" + content + "</span>" : std::string();
                std::size_t removed = close + 4 - at;
                text.replace(at, removed, kept);
                // Replacing <a href='x'>Log</a> (19 characters) by its span (32) moves formEnd by
                // 13. When the link shrinks, the unsigned sum wraps round to the right value.
                if (formEnd != std::string::npos)
                    formEnd = formEnd + kept.size() - removed;
                at += kept.size();
                continue;
            }
        } else if (StartsWithTag(text, at, "input") || StartsWithTag(text, at, "select") ||
                   StartsWithTag(text, at, "button")) {
            // Copies, not views: the insertion in Disable may move the string's buffer, after
            // which tag must not be used.
            std::string location = Attribute(tag, "data-location");
            std::string page = Attribute(tag, "data-page");
            bool inRefusedForm = formEnd != std::string::npos && IsSubmit(tag);
            if (inRefusedForm || (!location.empty() && refused(location)) || (!page.empty() && refused(page))) {
                std::size_t added = Disable(html, at, end);
                end += added;
                // Without this the form would seem to end 9 characters early for each disabled
                // button, and its last button could be missed.
                if (formEnd != std::string::npos)
                    formEnd += added;
            }
        } else if (StartsWithTag(text, at, "form")) {
            std::string action = Attribute(tag, "action");
            if (!action.empty() && refused(action))
                formEnd = text.find("</form>", end);
        }
        at = end + 1;
    }
}
