/*
 * Builds the inline style and script elements of a page. The style sheet is a fixed layout string
 * followed by rules generated from the cause table; the script is one fixed string. Both reach the
 * page only through names its markup must carry: classes such as bin, mark, detail and zoom-view,
 * element ids used as link targets, and the data-zoom attributes. A renamed class or attribute
 * therefore has to change here and in the markup together. The script keeps its state in the
 * document itself, in hidden, aria-expanded, data-zoom and the target class.
 */
#include "page_style.h"

#include "html_causes.h"

namespace framesig::html {

namespace {

// Within .glance the track and faults are placed absolutely: the track covers 4 to 24 px from the
// top, and a drop's triangle, cut by clip-path, 27 to 38 px of the 40. The compact form puts both
// in one 12 px row and undoes the clipping. A tick's label is centred on its place, but the first
// starts there and the last ends there, so neither sticks out past the axis; the ::before lines
// move along to stay on the exact place. A lone tick counts as the first. In print, exact colour
// adjustment keeps the background colours that carry the causes.
constexpr char kLayout[] =
    "body{font:14px/1.45 system-ui,-apple-system,'Segoe UI',sans-serif;color:#1f2328;"
    "background:#fff;margin:16px 24px;padding:0}"
    "h1{font-size:22px;margin:0 0 8px}h2{font-size:18px;margin:0 0 8px}"
    "section.stream{border-top:1px solid #d0d7de;padding:16px 0}"
    "dl.facts{display:grid;grid-template-columns:max-content 1fr;gap:2px 16px;margin:0 0 12px}"
    "dl.facts dt{color:#57606a}dl.facts dd{margin:0;overflow-wrap:anywhere}"
    ".result{font-weight:600}.result.pass{color:#1a7f37}.result.fail{color:#cf222e}"
    ".scroll{overflow-x:auto;padding:2px 0}"
    ".defs{position:absolute;width:0;height:0;overflow:hidden}"
    ".strip{display:block}"
    ".mark:hover,.mark:focus,.bin:hover,.bin:focus{stroke:#0969da;stroke-width:2;outline:none}"
    ".bin{cursor:pointer}"
    ".moved-line{fill:none;stroke:#8250df;stroke-width:1.2}"
    ".detail{min-height:1.45em;font-family:ui-monospace,monospace;color:#1f2328;margin:4px 0}"
    "ul.legend{list-style:none;padding:0;margin:8px 0;display:flex;flex-wrap:wrap;gap:4px 18px}"
    "ul.legend svg{vertical-align:-3px;margin-right:4px}"
    ".diagnosis{background:#f6f8fa;border-left:4px solid #57606a;padding:8px 12px;margin:8px 0}"
    ".bin-detail p{margin:8px 0 2px;color:#57606a}"
    ".totals span{margin-right:18px}"
    "table.overview{border-collapse:collapse;width:100%;margin:12px 0}"
    "table.overview th,table.overview td{text-align:left;padding:4px 8px;"
    "border-bottom:1px solid #d0d7de;vertical-align:middle}"
    "table.overview td.number{text-align:right}"
    "a{color:#0969da}"
    ".run{color:#57606a;font-size:12px;margin:0 0 12px}.run .fact{margin-right:16px}"
    ".run code{font-size:12px;overflow-wrap:anywhere}"
    ".glance{position:relative;height:40px;margin:12px 0 0}"
    ".glance .track,.glance .fault{position:absolute;top:4px;height:20px}"
    ".glance .track{left:0;right:0;background:#1a7f37}"
    ".glance .fault.drop{top:27px;height:11px;"
    "clip-path:polygon(50% 0,100% 100%,0 100%)}"
    ".glance .fault:hover,.glance .fault:focus{outline:2px solid #0969da;z-index:1}"
    ".glance.compact{height:16px;margin:0;min-width:200px}"
    ".glance.compact .track,.glance.compact .fault,.glance.compact .fault.drop{top:2px;"
    "height:12px;clip-path:none}"
    ".axis{position:relative;height:18px;border-top:1px solid #8c959f;font-size:11px;"
    "color:#57606a;margin:0 0 2px}"
    ".tick{position:absolute;top:3px;transform:translateX(-50%);white-space:nowrap}"
    ".tick:first-child{transform:none}.tick:first-child::before{left:0}"
    ".tick:last-child:not(:first-child){transform:translateX(-100%)}"
    ".tick:last-child:not(:first-child)::before{left:100%}"
    ".tick::before{content:'';position:absolute;left:50%;top:-3px;height:3px;"
    "border-left:1px solid #8c959f}"
    ".axis-label{font-size:11px;color:#57606a;text-align:right;margin:0 0 8px}"
    ".zoom-controls{margin:8px 0 0;font-size:12px;color:#57606a}"
    ".zoom-controls button{font:inherit;margin-right:4px;min-width:2em}"
    ".zoom-view{overflow-x:auto}.zoom-body{width:100%;padding:0 0 2px}"
    "td.timeline{width:30%}"
    "ul.causes{list-style:none;margin:0;padding:0}"
    ".swatch{display:inline-block;width:10px;height:10px;margin-right:4px;vertical-align:-1px}"
    "details.faults{margin:8px 0}details.faults summary{font-weight:600;cursor:pointer}"
    "details.faults ol{margin:4px 0;padding-left:28px;max-height:24em;overflow-y:auto}"
    ".target{stroke:#0969da;stroke-width:3;outline:3px solid #0969da}"
    "@media print{body{margin:0;max-width:none}.scroll{overflow:visible}.detail{display:none}"
    "section.stream{break-inside:avoid}"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}}";

// The listeners sit on the document and find their element with closest, but the check of
// location.hash runs at once, so the marks must precede the script in the page. reveal unhides a
// bin's detail before scrolling, as a hidden element has no place to scroll to. Link clicks are
// handled besides hashchange because a click on the link already in the address fires no
// hashchange. Zoom by 0 resets to 1; other factors are held between 1 and data-zoom-most. An 800
// px view at zoom 1 has its middle at 0.5; doubled, the body is 1600 px and scrollLeft becomes
// 400.
constexpr char kScript[] =
    "(function(){"
    // A link to a frame opens the bin that holds its mark and brings it into view.
    "function reveal(id){var t=document.getElementById(id);if(!t)return;"
    "var d=t.closest('.bin-detail');if(d&&d.hidden){d.hidden=false;"
    "var b=document.querySelector('.bin[aria-controls=\"'+d.id+'\"]');"
    "if(b)b.setAttribute('aria-expanded','true');}"
    "var o=document.querySelector('.target');if(o)o.classList.remove('target');"
    "t.classList.add('target');t.scrollIntoView({block:'center',inline:'center'});"
    "if(t.focus)t.focus({preventScroll:true});"
    "var s=t.closest('section');var p=s&&s.querySelector('.detail');"
    "var l=t.getAttribute('aria-label');if(p&&l)p.textContent=l;}"
    "function hash(){return decodeURIComponent(location.hash.slice(1));}"
    "document.addEventListener('click',function(e){"
    "var a=e.target.closest&&e.target.closest('a[href^=\"#\"]');"
    "if(a)reveal(decodeURIComponent(a.getAttribute('href').slice(1)));});"
    "window.addEventListener('hashchange',function(){reveal(hash());});"
    // Zoom keeps the middle of the view where it was.
    "document.addEventListener('click',function(e){"
    "var b=e.target.closest&&e.target.closest('button[data-zoom-by]');if(!b)return;"
    "var z=b.closest('.zoom'),v=z.querySelector('.zoom-view'),w=z.querySelector('.zoom-body');"
    "var by=Number(b.getAttribute('data-zoom-by')),at=Number(z.getAttribute('data-zoom'));"
    "var most=Number(z.getAttribute('data-zoom-most'));"
    "var to=by===0?1:Math.min(most,Math.max(1,at*by));"
    "var middle=(v.scrollLeft+v.clientWidth/2)/w.offsetWidth;"
    "z.setAttribute('data-zoom',String(to));w.style.width=(to*100)+'%';"
    "z.querySelector('.zoom-level').textContent=to+'\\u00d7';"
    "v.scrollLeft=middle*w.offsetWidth-v.clientWidth/2;});"
    "if(location.hash)reveal(hash());"
    "function toggle(bin){var d=document.getElementById(bin.getAttribute('aria-controls'));"
    "if(!d)return;var open=d.hidden;d.hidden=!open;bin.setAttribute('aria-expanded',String(open));}"
    "document.addEventListener('click',function(e){var "
    "b=e.target.closest&&e.target.closest('.bin');"
    "if(b)toggle(b);});"
    "document.addEventListener('keydown',function(e){var t=e.target;"
    "if((e.key==='Enter'||e.key===' ')&&t.classList&&t.classList.contains('bin')){"
    "e.preventDefault();toggle(t);}});"
    "function show(e){var m=e.target.closest&&e.target.closest('.mark,.bin');if(!m)return;"
    "var s=m.closest('section');var o=s&&s.querySelector('.detail');"
    "if(o)o.textContent=m.getAttribute('aria-label');}"
    "document.addEventListener('mouseover',show);document.addEventListener('focusin',show);"
    "})();";

// Writes two rules per cause: .c-name fills SVG shapes with the pattern whose id is fs-p-name,
// which must be defined in the same document, and .f-name gives HTML boxes a matching background.
// The names go into selectors and ids as they are, so they must be valid there.
std::string CauseFills() {
  std::string css;
  for (int i = 0; i < kCauseStyleCount; ++i) {
    const CauseStyle &style = kCauseStyles[i];
    const std::string name = style.name;
    css += ".c-" + name + "{fill:url(#fs-p-" + name + ")}";
    // CSS allows a colour only in the last background layer, so the hatch comes first. An empty
    // hatch becomes none, since an empty layer would void the whole declaration and lose the
    // colour with it; hatch itself must not be null.
    css += ".f-" + name + "{background:" + std::string(*style.hatch ? style.hatch : "none") + "," +
           style.colour + "}";
  }
  // White cannot be seen on white: a skipped frame is an outline.
  return css + ".c-skipped{stroke:#57606a;stroke-width:.6}";
}

}  // namespace

// The cause rules follow the layout and so win where both are equally specific; the hover and
// focus strokes are more specific and still show over the outline of a skipped frame.
std::string StyleElement() {
  return "<style>" + std::string(kLayout) + CauseFills() + "</style>";
}

// The text goes in unescaped, so it must not contain the element's own closing tag, which would
// end the script early.
std::string ScriptElement() {
  return "<script>" + std::string(kScript) + "</script>";
}

}  // namespace framesig::html
