// Reads the hidden data tables of the analysis pages: rows of (label, value).
(function () {
    'use strict';
    window.pelimorChartData = function (id) {
        var table = document.getElementById(id), out = [];
        if (!table)
            return out;
        for (var i = 0; i < table.rows.length; i++) {
            var cells = table.rows[i].cells;
            if (cells.length < 2)
                continue;
            var value = Number(cells[1].textContent);
            if (isFinite(value))
                out.push({label: cells[0].textContent, value: value});
        }
        return out;
    };
})();
