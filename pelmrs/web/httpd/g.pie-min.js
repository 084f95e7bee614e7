// A pie chart with a legend, drawn as SVG into a container.
(function () {
    'use strict';
    window.pelimorPie = function (container, data) {
        var svg = window.pelimorSvg, total = 0, i;
        for (i = 0; i < data.length; i++)
            total += Math.max(0, data[i].value);
        var height = Math.max(260, 40 + data.length * 20);
        var canvas = svg.canvas(container, 640, height), cx = 130, cy = 130, r = 120, angle = -Math.PI / 2;
        for (i = 0; i < data.length; i++) {
            var share = total > 0 ? Math.max(0, data[i].value) / total : 0, colour = svg.colour(i);
            if (share >= 0.9999) {
                svg.element(canvas, 'circle', {cx: cx, cy: cy, r: r, fill: colour});
            } else if (share > 0) {
                var end = angle + share * 2 * Math.PI;
                var x1 = cx + r * Math.cos(angle), y1 = cy + r * Math.sin(angle);
                var x2 = cx + r * Math.cos(end), y2 = cy + r * Math.sin(end);
                svg.element(canvas, 'path', {fill: colour, d: 'M' + cx + ',' + cy + ' L' + x1 + ',' + y1 + ' A' + r +
                    ',' + r + ' 0 ' + (share > 0.5 ? 1 : 0) + ',1 ' + x2 + ',' + y2 + ' Z'});
                angle = end;
            }
            svg.element(canvas, 'rect', {x: 280, y: 20 + i * 20, width: 12, height: 12, fill: colour});
            svg.text(canvas, 300, 30 + i * 20, data[i].label, {'font-size': 12});
        }
        return canvas;
    };
})();
