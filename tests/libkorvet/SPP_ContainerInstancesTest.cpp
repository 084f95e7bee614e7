// Every container instance the product's records and windows use must build:
// the lists, queues and hash tables are instantiated here, whole, for each
// element type, the element classes that do not exist yet only declared.
#include "SCA_CatExporter.h"
#include "SCA_CatReport.h"
#include "SCA_ClsClassGroup.h"
#include "SCA_ClsModuleList.h"
#include "SCA_ClsReport.h"
#include "SCA_DataQueue.h"
#include "SCA_DebugLog.h"
#include "SCA_DirScout.h"
#include "SCA_FastDataQueue.h"
#include "SCA_FastQueue.h"
#include "SCA_FileList.h"
#include "SCA_FileProcessor.h"
#include "SCA_FileSig.h"
#include "SCA_HashReport.h"
#include "SCA_IdHashTable.h"
#include "SCA_InputStats.h"
#include "SCA_MemPool2.h"
#include "SCA_NameHashTable.h"
#include "SCA_PdfDocument.h"
#include "SCA_PdfLineChart.h"
#include "SCA_PdfPieChart.h"
#include "SCA_PdfStatusFrame.h"
#include "SCA_PdfTable.h"
#include "SCA_ProcessLog.h"
#include "SCA_Queue.h"
#include "SCA_SearchFilePool.h"
#include "SCA_SearchReport.h"
#include "SCA_SizeActionList.h"
#include "SCA_SizeReport.h"
#include "SCA_SqlInterface.h"
#include "SCA_SqlReportInfo.h"
#include "SCA_UserList.h"
#include "SCA_XmlElement.h"
#include "SCA_XmlParser.h"
#include "SCA_ZipFile.h"
#include "SPP_PathHash.h"

#include <gtest/gtest.h>

// Has the compiler build the list, queue and hash table templates in full for each element type
// named below, then creates and destroys a set of records at run time. Implicit use compiles only
// the members that are called, while an explicit instantiation compiles them all, so a mistake in
// a seldom used member stops the build before a test runs. A forward declaration is enough for
// most element types because the containers store pointers to them; a member that looked inside
// such an element would not compile.
class SCA_DupCommandTab;
class SCA_DupCommand;
class SCA_DupAction;
class SCA_DupSet;
class SCA_DupFile;
class SCA_DupReportInfo;
class SCA_ChartData;
struct tagSCA_CHART_VALUE;
class SCA_ClsClass;
class SCA_SearchRule;
class SCA_SearchRuleList;
struct tagSCA_SEARCH_RULE_FACTORY;
class SCA_SearchAction;
class SCA_SizeActionResult;
class SCA_SpaceMon;
class SCA_SpaceMonAction;
class SCA_PeriodicJob;
class SCA_Sound;
class SCA_NetShareInfo;
class SCA_NetDisk;
class SCA_SppUser;
class SCA_KeyCommand;
class SCA_NetServerAgent;
class SCA_FileScanTask;
class SCA_FileScannerW;
// The PCRE library's own name for the struct behind its pcre type; declaring it here avoids the
// need for that library's header.
struct real_pcre;
class SCA_DupPendingTask;
class SCA_DupActionProcW;
class SCA_SmpWorker;
struct tagSCA_DUP_SIZE;
struct tagSCA_FILE_CHANGES;
struct tagSCA_TREND_VALUE;
struct tagSCA_DUP_ACTION;
struct tagSCA_FILE_FIND_RESULT;
struct tagSCA_SMP_TASK;
class SCA_FileTask;

// Lists.
template class SCA_List<SCA_DupCommandTab*>;
// The item is a template of its own. Instantiating the list compiles only those item members that
// the list uses, so the item needs this separate line to be built whole.
template class SCA_ListItem<SCA_DupCommandTab*>;
// The element here is a number and not a pointer, so a list member that treats its element as a
// pointer fails to compile on this line.
template class SCA_List<SCA_ULONG>;
template class SCA_ListItem<SCA_ULONG>;
// A new element type needs one more line of this kind. The same explicit instantiation may appear
// only once in a program, so a type already listed must not be repeated.
template class SCA_List<SCA_DupCommand*>;
template class SCA_List<SCA_DupAction*>;
template class SCA_List<SCA_DupSet*>;
template class SCA_List<SCA_DupFile*>;
template class SCA_List<SCA_DupReportInfo*>;
template class SCA_List<SCA_UserInfo*>;
template class SCA_List<tagSCA_CLS_CATEGORY*>;
template class SCA_List<SCA_ChartData*>;
template class SCA_List<tagSCA_CHART_VALUE*>;
template class SCA_List<SCA_ClsResultsClass*>;
template class SCA_List<SCA_ClsResultsGroup*>;
template class SCA_List<SCA_ClsClass*>;
template class SCA_List<SCA_ClsClassGroup*>;
template class SCA_List<SCA_ClsModuleInfo*>;
template class SCA_List<SCA_SearchRule*>;
template class SCA_List<SCA_SearchRuleList*>;
template class SCA_List<tagSCA_SEARCH_RULE_FACTORY*>;
template class SCA_List<SCA_SearchAction*>;
template class SCA_List<SCA_SizeAction*>;
template class SCA_ListItem<SCA_SizeAction*>;
template class SCA_List<SCA_SizeActionResult*>;
template class SCA_List<SCA_SpaceMon*>;
template class SCA_List<SCA_SpaceMonAction*>;
template class SCA_List<SCA_PeriodicJob*>;
template class SCA_List<SCA_Sound*>;
template class SCA_List<SCA_NetShareInfo*>;
template class SCA_List<SCA_NetDisk*>;
template class SCA_List<SCA_SppUser*>;
template class SCA_List<SCA_KeyCommand*>;
template class SCA_List<SCA_InputStatsTask*>;
template class SCA_List<SCA_InputStatsServer*>;
template class SCA_List<SCA_InputStatsShare*>;
template class SCA_List<SCA_NetServerAgent*>;
template class SCA_List<SCA_ProcessOp*>;
template class SCA_List<SCA_FileScanTask*>;
template class SCA_List<SCA_FileScannerW*>;
template class SCA_List<SCA_FileProcWorker*>;
template class SCA_List<real_pcre*>;
template class SCA_List<SCA_DupPendingTask*>;
template class SCA_List<SCA_DupActionProcW*>;
template class SCA_List<SCA_SmpWorker*>;
template class SCA_List<tagSCA_DUP_SIZE*>;
// The elements are pointers to items of another list, so this list handles them like other
// pointers and does not follow their links.
template class SCA_List<SCA_ListItem<SCA_ULONG>*>;
// The page structs here and in the next lines are not declared above; they have to come from the
// included headers.
template class SCA_List<tagSCA_NIMB_MEM_PAGE*>;
template class SCA_List<tagSCA_NIMB_MEMPOOL2_PAGE*>;
template class SCA_ListItem<tagSCA_NIMB_MEMPOOL2_PAGE*>;
template class SCA_List<tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE*>;
template class SCA_ListItem<tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE*>;
template class SCA_List<tagSCA_FILE_CHANGES*>;
template class SCA_List<tagSCA_TREND_VALUE*>;
template class SCA_List<tagSCA_ERROR_DESCR*>;
template class SCA_List<SCA_XmlElement*>;
template class SCA_List<char*>;
// A void pointer cannot be dereferenced, so this line shows that the list needs to know nothing
// about what an element points to.
template class SCA_List<void*>;

// Queues and hash tables.
template class SCA_Queue<SCA_FileScanTask*>;
// The data queue is a separate template, and the line for the plain queue does not build it.
template class SCA_DataQueue<SCA_FileScanTask*>;
template class SCA_Queue<SCA_DupPendingTask*>;
template class SCA_Queue<SCA_DupSet*>;
template class SCA_DataQueue<SCA_DupSet*>;
// Each element type of the fast queues appears twice, once for the plain form and once for the
// data form.
template class SCA_FastQueue<SCA_FileTask*>;
template class SCA_FastDataQueue<SCA_FileTask*>;
template class SCA_FastQueue<tagSCA_DUP_ACTION*>;
template class SCA_FastDataQueue<tagSCA_DUP_ACTION*>;
template class SCA_FastQueue<tagSCA_FILE_FIND_RESULT*>;
template class SCA_FastDataQueue<tagSCA_FILE_FIND_RESULT*>;
template class SCA_FastQueue<tagSCA_SMP_TASK*>;
template class SCA_FastDataQueue<tagSCA_SMP_TASK*>;
template class SCA_IdHashTable<tagSCA_DUP_SIZE*>;
template class SCA_IdHashTable<SCA_ListItem<SCA_ULONG>*>;
// The name table is built for a plain number as well as for pointers, so its members have to work
// with both kinds of value.
template class SCA_NameHashTable<SCA_ULONG>;
template class SCA_NameHashTable<SCA_ClsClass*>;
template class SCA_NameHashTable<tagSCA_CLS_CATEGORY*>;

// The array holds pointers to the common base SCA_Object, so each record listed must derive from
// it, and both calls in the loop go through that base. All records exist at once before the first
// is destroyed.
TEST(ContainerInstances, RecordsHoldingThemLiveAndDie)
{
    // Each holder of embedded containers is built and destroyed through its
    // virtual destructor, as its owner would.
    // clang-format off
    SCA_Object* holders[] = {
        new SCA_SearchReport, new SCA_ClsReport, new SCA_SizeReport, new SCA_HashReport, new SCA_DirScout,
        new SCA_FileProcessor, new SCA_DebugLog, new SCA_ProcessLog, new SCA_InputStats, new SCA_CatReport,
        new SCA_ClsModuleList, new SCA_SizeActionList, new SCA_UserList, new SCA_PdfStatusFrame,
        new SCA_PdfDocument, new SCA_PdfTable, new SCA_PdfPieChart, new SCA_PdfLineChart, new SCA_XmlParser,
        new SCA_XmlElement, new SCA_ZipFile, new SCA_FileList, new SCA_SqlInterface, new SCA_SqlReportInfo,
        new SCA_FileSig(nullptr, 1024, 0, 100), new SCA_SearchFilePool, new SCA_CatExporter, new SCA_MemPool2,
        new SPP_PathHash,
    };
    // clang-format on
    for (SCA_Object* h : holders) {
        // Status 1 must hold straight after construction, with no other call made on the record.
        EXPECT_EQ(h->GetStatus(), 1u);
        // Takes the place of delete: the object is gone afterwards and h must not be used again,
        // which is why the status is read first.
        h->Destroy();
    }
}
