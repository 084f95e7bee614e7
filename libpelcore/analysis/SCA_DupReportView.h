// An analysis view over many saved reports: the view's own copies of the
// index entries it was made over, in index order, grouped by host, input
// (input signature) and label, totalled per file owner, and followed over
// time in history charts. The view table (SCA_DupReportViewTable) makes
// views (AddReportView) and keeps them until DeleteReportView; a client
// works on its own copy read from the view's wire form, sets the Selected
// flags and builds chart data, category lists and PDF documents from it.
//
// The selection rule of every sum: for each selected host and each of its
// inputs whose view input entry is selected (or that has none), only the
// newest report of the input counts, and only when its label's entry exists
// and is selected.
//
// A view takes no lock: one thread at a time (the view table's Ref hands a
// server-side view to one thread at a time).
#pragma once

#include "SCA_DupHistoryChart.h"
#include "SCA_DupReportHost.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupReportUser.h"
#include "SCA_List.h"
#include "tagSCA_DUP_INPUT_INFO.h"
#include "tagSCA_DUP_LABEL_INFO.h"

#include <cstddef>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

class SCA_CatList;
class SCA_DupReportManager;
class SCA_PdfDocument;
class SCA_SqlManager;
class SPP_Config;
class SPP_ConfigUser;

// Analysis types of AnalyzeReports.
constexpr SCA_ULONG SCA_DUP_ANALYSIS_HOSTS = 0;
constexpr SCA_ULONG SCA_DUP_ANALYSIS_USERS = 1;
constexpr SCA_ULONG SCA_DUP_ANALYSIS_HISTORY = 2;

// Kinds of chart data.
constexpr SCA_ULONG SCA_DUP_CHART_SPACE = 0;
constexpr SCA_ULONG SCA_DUP_CHART_SPACE_PERCENT = 1;
constexpr SCA_ULONG SCA_DUP_CHART_FILES = 2;
constexpr SCA_ULONG SCA_DUP_CHART_FILES_PERCENT = 3;

class SCA_DupReportView : public SCA_Object {
public:
    SCA_DupReportView(SCA_DupReportManager* manager, SCA_ULONG reportsMode);
    ~SCA_DupReportView() override;

    SCA_DupReportView(const SCA_DupReportView&) = delete;
    SCA_DupReportView& operator=(const SCA_DupReportView&) = delete;

    SCA_DupReportManager* GetManager() const { return m_manager; }
    SCA_ULONG GetViewId() const { return m_viewId; }
    void SetViewId(SCA_ULONG id) { m_viewId = id; }
    SCA_ULONG GetReportsMode() const { return m_reportsMode; }
    void SetReportsMode(SCA_ULONG mode) { m_reportsMode = mode; }
    // The view's reports: clones it owns, item id = ReportId.
    SCA_List<SCA_DupReportInfo*>* GetReports() { return &m_reports; }
    // item id = HostId, item name = HostName.
    SCA_List<SCA_DupReportHost*>* GetHosts() { return &m_hosts; }
    // item id = UserId, item name = UserName.
    SCA_List<SCA_DupReportUser*>* GetUsers() { return &m_users; }
    // item id = Id, item name = Signature.
    SCA_List<tagSCA_DUP_INPUT_INFO*>* GetInputs() { return &m_inputs; }
    // The inputs' Selected flags, one byte each by the entry's place in
    // GetInputs(), read from the entries again when asked for after a
    // change: a chart refill streams these bytes instead of reaching into
    // every input entry, one cache line each. The view's own changes of its
    // input list (a build, a read-back, a clear) mark them, and so does a
    // list of another length; code that sets entries' Selected in place (a
    // selector, a request's selection) calls InputFlagsChanged afterwards.
    const std::vector<char>& GetInputFlags();
    void InputFlagsChanged() { m_inputFlagsRead = false; }
    // item id = Id, item name = Value.
    SCA_List<tagSCA_DUP_LABEL_INFO*>* GetLabels() { return &m_labels; }
    // item id = ChartId.
    SCA_List<SCA_DupHistoryChart*>* GetHistoryCharts() { return &m_charts; }

    // Finds one of the view's reports by its id. 1 or 0.
    int GetReport(SCA_ULONG reportId, SCA_DupReportInfo** info);
    // The report the analyses take for an input: its newest complete one
    // (a stopped search's partial report never stands for its data), or
    // null. Its owner list is the one the users analysis counts.
    static SCA_DupReportInfo* TakenReport(SCA_DupReportInput* input);

    // Type 0 hosts, 1 users (the SQL manager is needed for database
    // reports only), 2 history. Starts from ClearState. 1 or 0.
    int AnalyzeReports(SCA_SqlManager* sql, SCA_ULONG type);
    // Deletes the reports, then everything built from them. Always 1.
    int ClearAll();

    SCA_ULONG GetSelectedInputCount() const;
    SCA_ULONG GetSelectedLabelCount() const;

    // Chart data: one value per selected host (user), item name its
    // DisplayName; kinds 0 and 1 sum bytes, 2 and 3 files. Always 1.
    int BuildChartDataHosts(SCA_ULONG kind, SCA_List<SCA_UINT64>* values, SCA_UINT64* total);
    int BuildChartDataUsers(SCA_ULONG kind, SCA_List<SCA_UINT64>* values, SCA_UINT64* total);
    // Percentages of type 0 (hosts) or 1 (users), each named by its label.
    int BuildChartData(SCA_ULONG type, SCA_ULONG kind, SCA_List<double>* values);
    // The label of one chart value, written within size bytes.
    int BuildChartLabel(const char* name, SCA_ULONG kind, SCA_UINT64 value, double percentage, char* text,
                        SCA_ULONG size);

    // Prints the category list on the console. 1 or 0.
    int ShowHosts();
    int ShowUsers();
    // 1 when the category list holds at least two categories.
    int IsHostsReportValid();
    int IsUsersReportValid();

    int Serialize(SCA_ConfigObj* object);
    int Deserialize(SCA_ConfigObj* object);

    // History charts.
    int BuildHistoryCharts(SCA_SqlManager* sql);
    // Sets every chart's Selected from the host, label and input selections;
    // the number of selected charts.
    SCA_ULONG SelectHistoryCharts();
    // The chart of that id when it is selected, else the first selected
    // chart, or null: the chart the history data and pages draw.
    SCA_DupHistoryChart* FindHistoryChart(SCA_ULONG chartId);
    // The view's reports of the chart's host, input and label, newer than
    // its last point, that the history left out (a stopped or failed
    // search's, one with errors), counted per kind (process status) with
    // the reason, in a fixed order; kinds without a report are dropped.
    // Without a word of them the chart would end at the last complete
    // search as if no search came after.
    struct LeftOutKind {
        SCA_ULONG status;
        const char* why; // "completed with errors (some input could not be read)", ...
        SCA_ULONG count;
    };
    std::vector<LeftOutKind> HistoryLeftOut(SCA_DupHistoryChart* chart);
    // The same as one sentence for a page or window: "2 newer reports are
    // left out: their searches completed with errors (...). The history
    // shows complete searches only."; "" when none is.
    std::string HistoryLeftOutNote(SCA_DupHistoryChart* chart);
    // The points of the chart (or, when that one is not selected, of the
    // first selected chart). 1 or 0.
    int BuildChartDataHistory(SCA_ULONG chartId, SCA_ULONG kind, SCA_List<double>* points, double* minimum,
                              double* maximum, double* average, char* title, SCA_ULONG size);

    // What the hosts analysis counts, noted while the view is read back from
    // its wire form: the hosts in list order, each with those of its inputs
    // that have a report, and for each such input its view input entry, the
    // newest report's label entry (each the first entry of the name, null
    // when the view lists none) and that report's counts. A chart fill reads
    // these arrays instead of every input, report and name of the view,
    // which a large view has long pushed out of the caches when it is first
    // filled. Noted while each host's inputs and reports are just read, so
    // noting costs a lookup by name per input.
    struct CountedInput {
        tagSCA_DUP_INPUT_INFO* input; // null: not listed (the input counts)
        tagSCA_DUP_LABEL_INFO* label; // null: not listed (the report does not count)
        SCA_ULONG files;
        SCA_ULONG inputPlace; // the input's place in GetInputFlags(); SCA_NONE: not listed
        SCA_UINT64 space;
    };
    struct CountedHost {
        SCA_DupReportHost* host;
        std::size_t begin, end; // its inputs' places in inputs
    };
    struct HostsNote {
        std::vector<CountedHost> hosts;
        std::vector<CountedInput> inputs;
    };
    // Null unless the view's lists are as Deserialize read them: any change
    // the view makes to its lists drops the note. Code changing a read-back
    // view's hosts, their inputs or reports by hand calls DropHostsNote.
    const HostsNote* GetHostsNote() const { return m_hostsNoted ? &m_hostsNote : nullptr; }
    void DropHostsNote();
    // The same counted now from the view's lists, for a view not read back
    // (or changed since).
    HostsNote CountHosts();

    // What the users analysis counts, noted the same way while the hosts
    // are read back: for each input whose last owner list belongs to one of
    // its reports, in host order, the input's and that report's label's view
    // entries (as in HostsNote) and the list's owners that the view's users
    // list names, each as its user's place in that list (the first user of
    // the name) with its counts. The users are read back before the hosts,
    // so each owner's user is found by name while its record is just read;
    // a chart fill then streams these small entries instead of walking every
    // owner list and hashing every name.
    struct OwnerShare {
        SCA_ULONG user; // place in GetUsers()
        SCA_ULONG files;
        SCA_UINT64 space;
    };
    struct CountedOwners {
        SCA_DupReportHost* host;
        tagSCA_DUP_INPUT_INFO* input; // null: not listed (the input counts)
        tagSCA_DUP_LABEL_INFO* label; // null: not listed (the owners do not count)
        SCA_ULONG inputPlace; // as in CountedInput
        std::size_t begin, end; // its owners' places in shares
    };
    struct OwnerSums {
        SCA_ULONG files;
        SCA_UINT64 space;
    };
    struct OwnersNote {
        // The view's users in list order and the number of its hosts when
        // it noted them: a reader whose users list differs, or whose number
        // of hosts does, cannot take the note (the shares name users by
        // place).
        std::vector<SCA_DupReportUser*> users;
        std::size_t hosts = 0;
        std::vector<CountedOwners> inputs;
        std::vector<OwnerShare> shares;
        // Each user's sums over every share, held at the largest value (a
        // fill in which every input counts needs nothing else), and the
        // input places and label entries that inputs names, once each, in
        // no particular order (a null label among them: some input never
        // counts).
        std::vector<OwnerSums> sums;
        std::vector<SCA_ULONG> namedInputPlaces;
        std::vector<tagSCA_DUP_LABEL_INFO*> namedLabels;
    };
    // Null unless the view's lists are as Deserialize read them, as for
    // GetHostsNote; code changing a read-back view's users, hosts, inputs or
    // owner lists by hand calls DropOwnersNote.
    const OwnersNote* GetOwnersNote() const { return m_ownersNoted ? &m_ownersNote : nullptr; }
    void DropOwnersNote();
    // The same counted now from the view's lists, for a view not read back
    // (or changed since).
    OwnersNote CountOwners();

    // PDF documents of the analyses. 1 when the file was saved.
    int SaveHostsReport(SPP_Config* config, SPP_ConfigUser* user, const char* fileName);
    int SaveUsersReport(SPP_Config* config, SPP_ConfigUser* user, const char* fileName);
    int SaveHistoryReport(SPP_Config* config, SPP_ConfigUser* user, SCA_ULONG chartId, const char* fileName);
    int AddHistoryLineChart(SCA_ULONG chartId, SCA_ULONG kind, const char* suffix, SCA_PdfDocument* document);

protected:
    int ClearState();
    int ClearHistoryCharts();
    int BuildUniqueHostList();
    int BuildUniqueUserList(SCA_SqlManager* sql);
    int AddInput(SCA_DupReportInfo* info);
    int AddLabel(SCA_DupReportInfo* info);
    int BuildHostList(SCA_CatList* list);
    int BuildUserList(SCA_CatList* list);

    int SerializeReports(SCA_ConfigObj* object);
    int SerializeHosts(SCA_ConfigObj* object);
    int SerializeUsers(SCA_ConfigObj* object);
    int SerializeInputs(SCA_ConfigObj* object);
    int SerializeLabels(SCA_ConfigObj* object);
    int SerializeCharts(SCA_ConfigObj* object);
    int DeserializeReports(SCA_ConfigObj* object);
    int DeserializeHosts(SCA_ConfigObj* object);
    int DeserializeUsers(SCA_ConfigObj* object);
    int DeserializeInputs(SCA_ConfigObj* object);
    int DeserializeLabels(SCA_ConfigObj* object);
    int DeserializeCharts(SCA_ConfigObj* object);

private:
    // 1 when the input counts: its view entry is selected, or it has none.
    int IsInputTakingPart(SCA_DupReportInput* input) const;
    // 1 when the label's view entry exists and is selected.
    int IsLabelSelected(const char* label) const;
    // The input's taken report when the input and its label count, else null.
    SCA_DupReportInfo* CountedReport(SCA_DupReportInput* input) const;
    // Sums DupFiles and DupSpace of the counted reports of one host.
    void SumHost(SCA_DupReportHost* host, SCA_UINT64* files, SCA_UINT64* space) const;
    // SelectedFiles and SelectedSpace of every user from the selection.
    void SumUsers();
    // The hosts (type 0) or users (type 1) document.
    int SaveCategoryReport(SPP_Config* config, SPP_ConfigUser* user, const char* fileName, SCA_ULONG type);
    // A PDF document with the texts every analysis document carries.
    int InitDocument(SCA_PdfDocument* document, SPP_Config* config, SPP_ConfigUser* user, SCA_ULONG mode,
                     const char* name, const char* title, const char* operation);

    SCA_DupReportManager* m_manager;
    SCA_ULONG m_reportsMode;
    SCA_ULONG m_viewId = SCA_NONE;
    SCA_List<SCA_DupReportInfo*> m_reports;
    SCA_List<SCA_DupReportHost*> m_hosts;
    SCA_List<SCA_DupReportUser*> m_users;
    SCA_List<tagSCA_DUP_INPUT_INFO*> m_inputs;
    SCA_List<tagSCA_DUP_LABEL_INFO*> m_labels;
    // The input entries read back from the wire lie side by side in one
    // block, a mapping on huge pages when it fills one: reading the flags
    // again after a change (GetInputFlags) and the view's own chart data
    // read every entry's flag, and spread one by one over the heap (a 540-byte
    // entry each, between the hosts' own lists) their pages outnumber what
    // the address cache holds. Entries added otherwise are calloc'd one by
    // one; ClearState frees each kind its own way.
    class EntryBlock {
    public:
        EntryBlock() = default;
        EntryBlock(const EntryBlock&) = delete;
        EntryBlock& operator=(const EntryBlock&) = delete;
        ~EntryBlock() { Release(); }
        bool Holds(const void* entry) const;
        // Zeroed room for count entries of size bytes each (the old block
        // released); nullptr when there are none or the memory cannot be had.
        char* Take(std::size_t count, std::size_t size);
        void Release();
        // A T made in the next free place of a block taken for count of
        // them, else on the heap (nullptr: no memory); Destroy ends either
        // kind. A place once handed out is not handed out again.
        template <class T>
        T* Make(std::size_t count, std::size_t* used)
        {
            static_assert(alignof(T) <= alignof(std::max_align_t));
            if (m_data && *used < count)
                return new (m_data + (*used)++ * sizeof(T)) T();
            return new (std::nothrow) T();
        }
        template <class T>
        void Destroy(T* object) const
        {
            if (Holds(object))
                object->~T();
            else
                delete object;
        }

    private:
        char* m_data = nullptr;
        std::size_t m_bytes = 0;
        bool m_mapped = false;
    };
    EntryBlock m_inputBlock;
    // The hosts read back from the wire lie side by side in a block of
    // their own too, in list order: every fill of a chart reads each host's
    // check flag, the hosts chart its display name too, and made one by one
    // the hosts lie between their own inputs' reports and owner lists, a
    // page or more apart. ClearState ends each where it was made
    // (EntryBlock::Destroy): a read-back host is never deleted by hand.
    EntryBlock m_hostBlock;
    std::vector<char> m_inputFlags;
    bool m_inputFlagsRead = false;
    // The owner records of the hosts' inputs read back from the wire lie
    // side by side in one block too, in read order, which the users
    // analysis's pass over them follows: one by one on the heap (about 300
    // bytes each among their list items) a full view's records miss the
    // caches at every step. The owner lists destroy their records in place
    // (ClearState deletes the hosts before it releases the block).
    EntryBlock m_ownerBlock;
    SCA_UserRecordRoom m_ownerRoom;
    HostsNote m_hostsNote;
    bool m_hostsNoted = false;
    OwnersNote m_ownersNote;
    bool m_ownersNoted = false;
    SCA_List<SCA_DupHistoryChart*> m_charts;
    // While the charts are read back, GetReport finds reports here: every
    // chart names its reports by id.
    std::unordered_map<SCA_ULONG, SCA_DupReportInfo*> m_reportIndex;
    bool m_reportIndexed = false;
};
