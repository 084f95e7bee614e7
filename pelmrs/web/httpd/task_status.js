// Keeps a task page current from the "task_status" feed: status, total
// files and space, errors and the picture.
function scheduleTaskStatusUpdate() {
    'use strict';
    window.pelimor.followStatus('task', 'tid', 'task_status', ['files', 'space', 'errors']);
}
