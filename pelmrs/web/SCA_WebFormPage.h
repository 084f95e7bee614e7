// The one helper of the web pages: reading the URL and the form strictly,
// the page frame, the form token, confirmation and error pages, and the
// configuration read and changed through the server's service
// (SCA_PelimorService) as the agents read and change it.
// A group of pages that needs more (the status, settings and analysis pages)
// builds on it.
//
// Outside values are checked before anything is stored: a number must be
// plain decimal digits that fit 32 bits, a text must fit its field (names
// and titles SCA_DUP_WEB_NAME_MAX bytes, paths SCA_DUP_WEB_PATH_MAX); a
// value that does not is refused with an error page naming the field, never
// cut. A field posted twice is read as its first copy everywhere.
#pragma once

#include "SCA_DupWebSrv.h"
#include "SCA_PelimorService.h"
#include "SCA_WebPageText.h"

#include <functional>
#include <string>

class SCA_CommandUndo;
class SCA_DupCommand;
class SCA_DupConfigUser;
class SCA_ThreadErrors;

constexpr SCA_ULONG SCA_DUP_WEB_NAME_MAX = 259;
constexpr SCA_ULONG SCA_DUP_WEB_PATH_MAX = 4095;

// Results of the form readers.
constexpr int SCA_DUP_WEB_ABSENT = 0;
constexpr int SCA_DUP_WEB_READ = 1;
constexpr int SCA_DUP_WEB_BAD = -1;

// The answer to a change whose save failed.
constexpr char SCA_DUP_WEB_SAVE_FAILED[] = "Error saving product configuration file.";

struct SCA_WebFormPage {
    SCA_WebFormPage(SCA_DupWebSrv* server, tagSCA_HTTP_WEB_DATA* data) : srv(server), web(data) {}
    SCA_WebFormPage(const SCA_WebFormPage&) = delete;
    SCA_WebFormPage& operator=(const SCA_WebFormPage&) = delete;

    SCA_DupWebSrv* srv;
    tagSCA_HTTP_WEB_DATA* web;
    // The commands the change under way looked up (null outside a change).
    SCA_CommandUndo* changing = nullptr;

    SCA_HttpPage* Page() { return &web->reply->page; }
    int IsGet() const { return web->request->GetMethod() == SCA_HTTP_METHOD_GET; }
    int IsPost() const { return web->request->GetMethod() == SCA_HTTP_METHOD_POST; }
    SCA_ConfigObj* Form() { return web->request->GetPostData(); }
    SCA_ConfigObj* Url() { return web->urlParams; }

    // A number of the URL or the form: SCA_DUP_WEB_READ, _ABSENT (value 0)
    // or _BAD (value 0: empty, not decimal, or over 32 bits).
    static int Number(SCA_ConfigObj* from, const char* name, SCA_ULONG* value);
    // A text: _READ, _ABSENT (empty value) or _BAD when longer than max bytes.
    static int Text(SCA_ConfigObj* from, const char* name, SCA_ULONG max, std::string* value);
    // The same, answering the refusal with an error page naming the field:
    // 1 when the value may be used (read or absent), 0 after the page.
    int FormNumber(const char* name, SCA_ULONG* value, int* present);
    int FormText(const char* name, SCA_ULONG max, std::string* value, int* present);
    // A field that shows a stored text, read back to the bytes it stands
    // for (sca_web::PostedText): _READ, _ABSENT (empty value) or _BAD when
    // those are longer than max bytes; and the same answering the refusal.
    static int StoredText(SCA_ConfigObj* from, const char* name, SCA_ULONG max, std::string* value);
    int FormStoredText(const char* name, SCA_ULONG max, std::string* value, int* present);
    int RefuseField(const char* name);
    int RefuseLongField(const char* name);

    // The id of the URL parameter (0 when absent or not a number).
    SCA_ULONG UrlId(const char* name);
    int HasUrl(const char* name);
    std::string UrlText(const char* name);

    // The session's post token for the scope (null: the plain one).
    std::string Token(const char* scope = nullptr);
    void TokenField();

    // Opens the page with its title, the script (may be null) and the
    // frame's header; with caption 1 also the caption division. 0 when the
    // page cannot be opened.
    int Open(const char* title, const char* script = nullptr, int caption = 1);
    // Opens the page under the frame's header, without a caption; the
    // script is added and the body's onload hook set first when given.
    int OpenFramed(const char* title, const char* script = nullptr, const char* onload = nullptr);
    void Footer();
    // Answers the error page with the text (shown as text); 1.
    int Error(const char* text);
    // Answers the error page of a refusal: what failed, with the errors the
    // operation reported meanwhile as its reason (SCA_WithReason, the form
    // every door shows); 1.
    int Refused(const char* what, const SCA_ThreadErrors& errors);
    // A confirmation page: the title, a form posting to action with the
    // token, the paragraphs (the program's markup) and Yes / No.
    int Confirm(const char* title, const std::string& action, const SCA_HtmlText& paragraphs);

    // --- The configuration, through the server's service: a page takes no
    // lock of its own, and never holds one while it asks the task manager.
    SCA_PelimorService* Service() { return srv->GetService(); }
    SCA_DupConfigUser* User();
    // look under the configuration lock; its answer.
    int Read(const std::function<int()>& look);
    // A change made as the agents make theirs (SCA_PelimorService::Change):
    // change runs under the configuration lock and answers the page itself,
    // with 1 when it changed the configuration, saved then once the lock is
    // let go, or 0 when it changed nothing. When that save fails, each
    // command change looked up (FindCommand) and what undo takes back are
    // put back as they were, and the page answers failText instead, with
    // what the change reported: that it was taken back, or what of it stands
    // (another change made since). undo answers false when it left something
    // (and says so at error level). 1 when a change was saved.
    int Change(const std::function<int()>& change, const std::function<bool()>& undo = {},
               const char* failText = SCA_DUP_WEB_SAVE_FAILED);
    // The same for a change confined to one part of the configuration
    // (SCA_PelimorService::ChangePart): a failed save puts the part back.
    int ChangePart(const SCA_PelimorService::Part& part, const std::function<int()>& change,
                   const char* failText = SCA_DUP_WEB_SAVE_FAILED);
    // The command with that id, or null (call under the configuration lock;
    // within a change, it is kept to be put back).
    SCA_DupCommand* FindCommand(SCA_ULONG id);
    // The command the URL's "cid" names: null when the parameter is absent
    // or not a number, since ids start at 0 and an absent id must not name
    // the first command.
    SCA_DupCommand* FindUrlCommand(SCA_ULONG cid);
    // 1 when the URL parameter is present and a number.
    int HasUrlId(const char* name);
    // The state of a listed task; 0 when none has the id.
    int TaskState(SCA_ULONG taskId, SCA_ULONG* state);
    // 1 while the command's last task is idle, running, paused or pending.
    int IsCommandBusy(SCA_ULONG lastTaskId);
};

// The wait of the web's requests to the task manager: it ends when the web
// server stops.
SCA_PelimorService::Waiter SCA_DupWebWaiter(SCA_DupWebSrv* srv);
