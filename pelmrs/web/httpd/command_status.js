// Keeps a command page current from the "command_status" feed: status,
// total files and space, duplicate files and space, errors and the picture.
function scheduleCommandStatusUpdate() {
    'use strict';
    window.pelimor.followStatus('command', 'cid', 'command_status', ['files', 'space', 'dfiles', 'dspace', 'errors']);
}
