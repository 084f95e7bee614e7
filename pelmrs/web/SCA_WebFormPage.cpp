/*
 * Gives a web page one way to read a request, build its answer and change the configuration. The
 * readers check a value completely before handing it over, and their form variants also write the
 * refusal page, so 0 tells the caller that the page is already answered. A change writes its
 * answer straight into the reply page; if the save then fails, that page is replaced by an error
 * page. While such a change runs, the changing pointer ties command lookups to the undo record.
 */
#include "SCA_WebFormPage.h"

#include "SCA_CommandUndo.h"
#include "SCA_ConfigSaver.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupTask.h"
#include "SCA_Report.h"
#include "SCA_Text.h"

#include <cstring>

int SCA_WebFormPage::Number(SCA_ConfigObj* from, const char* name, SCA_ULONG* value)
{
    *value = 0;
    std::string text;
    if (!from || !from->GetField(name, &text))
        return SCA_DUP_WEB_ABSENT;
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum below. The limit
    // counts characters, so eleven digits are refused even if they start with zeros.
    if (text.empty() || text.size() > 10)
        return SCA_DUP_WEB_BAD;
    SCA_UINT64 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return SCA_DUP_WEB_BAD;
        v = v * 10 + static_cast<SCA_UINT64>(c - '0');
    }
    // 4294967295 passes, 4294967296 is refused. *value is written only after this check, so it
    // stays 0 on each refusal.
    if (v > 0xFFFFFFFFull)
        return SCA_DUP_WEB_BAD;
    *value = static_cast<SCA_ULONG>(v);
    return SCA_DUP_WEB_READ;
}

int SCA_WebFormPage::Text(SCA_ConfigObj* from, const char* name, SCA_ULONG max, std::string* value)
{
    value->clear();
    if (!from || !from->GetField(name, value))
        return SCA_DUP_WEB_ABSENT;
    // A text of exactly max bytes passes. A longer one is emptied, so a caller that ignores the
    // result does not get part of it.
    if (value->size() > max) {
        value->clear();
        return SCA_DUP_WEB_BAD;
    }
    return SCA_DUP_WEB_READ;
}

int SCA_WebFormPage::StoredText(SCA_ConfigObj* from, const char* name, SCA_ULONG max, std::string* value)
{
    value->clear();
    std::string posted;
    if (!from || !from->GetField(name, &posted))
        return SCA_DUP_WEB_ABSENT;
    *value = sca_web::PostedText(posted);
    // The limit applies to the decoded bytes, not to the posted ones: a typed \xE9 is four
    // characters in the form but counts as one byte here.
    if (value->size() > max) {
        value->clear();
        return SCA_DUP_WEB_BAD;
    }
    return SCA_DUP_WEB_READ;
}

int SCA_WebFormPage::RefuseField(const char* name)
{
    srv->AddErrorMessage(Page(), 200, 1, "Invalid value of the field %s.", name);
    return 0;
}

int SCA_WebFormPage::RefuseLongField(const char* name)
{
    srv->AddErrorMessage(Page(), 200, 1, "The value of the field %s is too long.", name);
    return 0;
}

int SCA_WebFormPage::FormNumber(const char* name, SCA_ULONG* value, int* present)
{
    int r = Number(Form(), name, value);
    // present separates a posted 0 from a missing field, since both leave 0 in *value and return
    // 1.
    if (present)
        *present = r == SCA_DUP_WEB_READ;
    return r == SCA_DUP_WEB_BAD ? RefuseField(name) : 1;
}

int SCA_WebFormPage::FormText(const char* name, SCA_ULONG max, std::string* value, int* present)
{
    int r = Text(Form(), name, max, value);
    if (present)
        *present = r == SCA_DUP_WEB_READ;
    return r == SCA_DUP_WEB_BAD ? RefuseLongField(name) : 1;
}

int SCA_WebFormPage::FormStoredText(const char* name, SCA_ULONG max, std::string* value, int* present)
{
    int r = StoredText(Form(), name, max, value);
    if (present)
        *present = r == SCA_DUP_WEB_READ;
    return r == SCA_DUP_WEB_BAD ? RefuseLongField(name) : 1;
}

SCA_ULONG SCA_WebFormPage::UrlId(const char* name)
{
    SCA_ULONG v = 0;
    // The result can be dropped because Number leaves 0 on absent or malformed input. Where id 0
    // is valid, HasUrlId must be asked as well.
    Number(Url(), name, &v);
    return v;
}

int SCA_WebFormPage::HasUrl(const char* name)
{
    return Url() && Url()->IsFieldExists(name);
}

std::string SCA_WebFormPage::UrlText(const char* name)
{
    std::string v;
    Text(Url(), name, SCA_DUP_WEB_NAME_MAX, &v);
    return v;
}

std::string SCA_WebFormPage::Token(const char* scope)
{
    char token[SCA_HTTP_TEXT_SIZE] = {};
    srv->BuildPostToken(web, token, sizeof(token), scope);
    return token;
}

void SCA_WebFormPage::TokenField()
{
    Page()->AddString("<input type=hidden id='token' name='token' value='%s'>", Token().c_str());
}

int SCA_WebFormPage::Open(const char* title, const char* script, int caption)
{
    if (!OpenFramed(title, script))
        return 0;
    if (caption && title)
        Page()->AddString("<div style='margin-top: 100px;' class='caption'>%s</div>", title);
    return 1;
}

int SCA_WebFormPage::OpenFramed(const char* title, const char* script, const char* onload)
{
    if (script)
        Page()->AddScript(script, "text/javascript");
    if (onload)
        Page()->SetBodyTags((std::string("data-onload='") + onload + "'").c_str());
    if (!Page()->OpenPage(title))
        return 0;
    srv->AddPageHeader(web);
    return 1;
}

void SCA_WebFormPage::Footer()
{
    srv->AddPageFooter(web);
}

int SCA_WebFormPage::Error(const char* text)
{
    srv->AddErrorMessage(Page(), 200, 1, "%s", text);
    return 1;
}

int SCA_WebFormPage::Confirm(const char* title, const std::string& action, const SCA_HtmlText& paragraphs)
{
    if (!Open(title, nullptr, 0))
        return 0;
    Page()->AddString("<form method='POST' action='%s'>", action.c_str());
    TokenField();
    Page()->AddString("<div class='error_message' style='margin-top: 160px; margin-bottom: 20px; "
                      "font-weight: normal;'>");
    Page()->AddHtml(paragraphs);
    Page()->AddString("</div>");
    Page()->AddString("<input type=submit value='Yes'>");
    Page()->AddString("<input type='button' value='No' data-back>");
    Page()->AddString("</form>");
    Footer();
    return 1;
}

SCA_DupConfigUser* SCA_WebFormPage::User()
{
    return srv->GetUserConfig();
}

int SCA_WebFormPage::Read(const std::function<int()>& look)
{
    return Service()->Read(look);
}

namespace {

// The page's answer to a change: a failed save replaces it, with what the
// change reported (that it was taken back, or what of it stands).
int Answered(SCA_WebFormPage* e, int changed, int saved, const char* failText, const SCA_ThreadErrors& errors)
{
    // With changed 0, the page that change wrote stands. With changed 1 and saved 0, the page
    // holds the answer to a change that was not saved, so it is emptied before the error is
    // written; otherwise the reply would contain both.
    if (!changed || saved)
        return saved;
    *e->Page() = SCA_HttpPage();
    e->Refused(failText, errors);
    return 0;
}

} // namespace

int SCA_WebFormPage::Change(const std::function<int()>& change, const std::function<bool()>& undo, const char* failText)
{
    SCA_ThreadErrors errors;
    SCA_CommandUndo commands(User()->GetCommandList());
    int changed = 0;
    // From here FindCommand hands each command it finds to this record. A command that change
    // reaches another way is not kept by it.
    changing = &commands;
    int saved = Service()->Change(
        [&] {
            changed = change();
            if (changed)
                commands.Changed(Service()->GetSaver());
            return changed;
        },
        failText,
        [&] {
            // The commands are restored first and the result is stored, so undo() runs even when
            // that failed; with all in front of the && it would be skipped.
            const bool all = commands.Undo();
            return (!undo || undo()) && all;
        });
    // commands is local to this call, so the pointer to it must not remain set.
    changing = nullptr;
    return Answered(this, changed, saved, failText, errors);
}

int SCA_WebFormPage::ChangePart(const SCA_PelimorService::Part& part, const std::function<int()>& change,
                                const char* failText)
{
    SCA_ThreadErrors errors;
    int changed = 0;
    // changing is not set here, so FindCommand keeps nothing for this change; restoring after a
    // failed save is left to the service and covers the part.
    int saved = Service()->ChangePart(
        part,
        [&] {
            changed = change();
            return changed;
        },
        failText);
    return Answered(this, changed, saved, failText, errors);
}

int SCA_WebFormPage::Refused(const char* what, const SCA_ThreadErrors& errors)
{
    srv->AddErrorMessage(Page(), 200, 1, "%s", SCA_WithReason(what, errors.Text()).c_str());
    return 1;
}

SCA_DupCommand* SCA_WebFormPage::FindCommand(SCA_ULONG id)
{
    SCA_DupCommand* c = nullptr;
    if (!User()->GetCommandList()->GetCommand(id, &c))
        return nullptr;
    // Kept before the caller gets the pointer, while the command has not yet been altered through
    // it.
    if (c && changing)
        changing->Keep(c);
    return c;
}

SCA_DupCommand* SCA_WebFormPage::FindUrlCommand(SCA_ULONG cid)
{
    return HasUrlId("cid") ? FindCommand(cid) : nullptr;
}

int SCA_WebFormPage::HasUrlId(const char* name)
{
    SCA_ULONG v = 0;
    return Number(Url(), name, &v) == SCA_DUP_WEB_READ;
}

int SCA_WebFormPage::TaskState(SCA_ULONG taskId, SCA_ULONG* state)
{
    return Service()->GetTaskStatus(taskId, state);
}

int SCA_WebFormPage::IsCommandBusy(SCA_ULONG lastTaskId)
{
    SCA_ULONG state = 0;
    if (!TaskState(lastTaskId, &state))
        return 0;
    return state == SCA_STATUS_IDLE || state == SCA_STATUS_RUNNING || state == SCA_STATUS_PAUSED ||
           state == SCA_STATUS_PENDING;
}

SCA_PelimorService::Waiter SCA_DupWebWaiter(SCA_DupWebSrv* srv)
{
    // The lambda holds the bare srv pointer, so the server must outlive each waiter made from it.
    return [srv](SCA_VirtualEvent* event, SCA_ULONG timeoutMs) { return srv->WaitForEvent(event, timeoutMs); };
}
