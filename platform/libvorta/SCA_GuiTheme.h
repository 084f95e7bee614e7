// Whether the desktop GUI follows a native theme. Our client draws its own
// look everywhere, so the answer is always 0 and the windows apply their
// style sheets.
#pragma once

int SCA_IsGuiThemed();
