// Measures a framesig page as the browser lays it out, follows every link to
// a frame as a reader's click does, and leaves only its findings in the
// document, as JSON in <pre id="measured">.
(function () {
  function box(element) {
    var b = element.getBoundingClientRect();
    return {left: b.left, width: b.width, height: b.height};
  }
  var found = {window: window.innerWidth, sections: [], overviews: [], links: [], ticks: [],
               facts: {}};
  document.querySelectorAll('section.stream').forEach(function (s) {
    found.sections.push({id: s.id, box: box(s)});
  });
  document.querySelectorAll('.glance').forEach(function (o) {
    var section = o.closest('section.stream, tr');
    var marks = [];
    o.querySelectorAll('.fault').forEach(function (m) {
      marks.push({fault: m.getAttribute('data-fault'), first: Number(m.getAttribute('data-first')),
                  faults: Number(m.getAttribute('data-faults')), href: m.getAttribute('href'),
                  box: box(m)});
    });
    found.overviews.push({compact: o.classList.contains('compact'), box: box(o), marks: marks,
                          inRow: section !== null && section.tagName === 'TR'});
  });
  document.querySelectorAll('.axis .tick').forEach(function (t) {
    found.ticks.push({frame: Number(t.getAttribute('data-tick')), box: box(t)});
  });
  document.querySelectorAll('[data-fact]').forEach(function (f) {
    found.facts[f.getAttribute('data-fact')] = f.textContent;
  });
  document.querySelectorAll('a[href^="#"]').forEach(function (a) {
    var id = decodeURIComponent(a.getAttribute('href').slice(1));
    a.click();
    var target = document.getElementById(id);
    var where = a.closest('details.faults') ? 'faults' : a.closest('.glance') ? 'overview'
        : a.classList.contains('first-divergence') ? 'first' : a.closest('.causes-table')
        ? 'suite-causes' : a.closest('ul.causes') ? 'row-causes' : 'other';
    var b = target ? target.getBoundingClientRect() : null;
    var stream = target && target.closest('section.stream');
    found.links.push({where: where, id: id, text: a.textContent, found: target !== null,
                      stream: stream ? stream.querySelector('h2').textContent : null,
                      frame: target ? target.getAttribute('data-frame') : null,
                      ref: target ? target.getAttribute('data-ref') : null,
                      cause: target ? target.getAttribute('data-cause') : null,
                      shown: b !== null && b.width > 0 && b.height > 0,
                      row: a.closest('tr') ? a.closest('tr').getAttribute('data-stream') : null,
                      suiteCause: a.closest('tr') ? a.closest('tr').getAttribute('data-suite-cause')
                                                  : null});
  });
  // Zoomed in three steps: the strip widens, its marks keep their width and
  // their frames' places.
  var plus = document.querySelector('.zoom button[data-zoom-by="2"]');
  if (plus) {
    var zoom = plus.closest('.zoom');
    for (var i = 0; i < 3; ++i) {
      plus.click();
    }
    var body = zoom.querySelector('.zoom-body');
    var marks = [];
    zoom.querySelectorAll('.fault').forEach(function (m) {
      marks.push({fault: m.getAttribute('data-fault'), first: Number(m.getAttribute('data-first')),
                  box: box(m)});
    });
    found.zoom = {level: Number(zoom.getAttribute('data-zoom')),
                  view: box(zoom.querySelector('.zoom-view')), body: box(body), marks: marks,
                  shownLevel: zoom.querySelector('.zoom-level').textContent};
  }
  var pre = document.createElement('pre');
  pre.id = 'measured';
  pre.textContent = JSON.stringify(found);
  document.documentElement.innerHTML = '<body></body>';
  document.body.appendChild(pre);
})();
