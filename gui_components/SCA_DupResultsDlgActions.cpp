// Selecting duplicates, removal actions and the duplicate-set window of the
// results window. Not built yet: each slot does nothing.
#include "SCA_DupResultsDlg.h"

void SCA_DupResultsDlg::OpenSet() {}
void SCA_DupResultsDlg::SelectOldestDuplicates() {}
void SCA_DupResultsDlg::SelectNewestDuplicates() {}
void SCA_DupResultsDlg::UnselectAllDuplicates() {}
void SCA_DupResultsDlg::ClearAllActions() {}
void SCA_DupResultsDlg::ReplaceWithShortcuts() {}
void SCA_DupResultsDlg::ReplaceWithHardLinks() {}
void SCA_DupResultsDlg::MoveDuplicatesTo() {}
void SCA_DupResultsDlg::CompressDuplicates() {}
void SCA_DupResultsDlg::CompressAndMoveTo() {}
void SCA_DupResultsDlg::DeleteDuplicates() {}
void SCA_DupResultsDlg::PreviewActions() {}
