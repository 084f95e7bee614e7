// The removal action forms: the destination field is enabled only for the
// actions that need one (3 move, 5 compress and move).
function actionTypeChanged() {
    'use strict';
    var select = document.getElementById('action_type');
    var value = document.getElementById('action_value');
    if (!select || !value)
        return;
    function apply() {
        var type = Number(select.value);
        value.disabled = !(type === 3 || type === 5);
    }
    if (!select.getAttribute('data-bound')) {
        select.setAttribute('data-bound', '1');
        select.addEventListener('change', apply);
    }
    apply();
}
