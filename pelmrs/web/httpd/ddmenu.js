// The drop-down menu of the command page: a link of class "ddmenu" whose
// rel names the menu ("ddmenu[click]") opens and closes the division of
// that id on a click; a click elsewhere closes it.
(function () {
    'use strict';

    function menuOf(link) {
        var rel = link.getAttribute('rel') || '';
        var name = rel.replace(/\[.*\]$/, '');
        return document.getElementById(name);
    }

    function start() {
        var links = document.querySelectorAll('a.ddmenu');
        for (var i = 0; i < links.length; i++) {
            links[i].addEventListener('click', function (event) {
                event.preventDefault();
                event.stopPropagation();
                var menu = menuOf(this);
                if (menu)
                    menu.classList.toggle('ddmenu_open');
            });
        }
        document.addEventListener('click', function () {
            var open = document.querySelectorAll('.anylinkcss.ddmenu_open');
            for (var j = 0; j < open.length; j++)
                open[j].classList.remove('ddmenu_open');
        });
    }

    window.anylinkcssmenu = {init: function () {}};

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', start);
    else
        start();
})();
