/*
 * Serves a single self-contained browser page, kept as one raw string, that polls the bridge's
 * JSON API and shows what comes back. Every 700 ms the script asks for /api/v1/status,
 * /api/v1/receipts and /api/v1/log. It fills the link, intake, counters, receipt table and log
 * from the answers. Each request carries the stored token as a Bearer header. A 401 answer prompts
 * for a new token and abandons that request, so the next tick retries with the new one. A waiting
 * question appears as a box of buttons that posts the chosen answer back.
 */
#pragma once
// The page a person opens in a browser: the link and intake, the waiting
// question with its buttons, the last receipts and the traffic log's tail.
// It holds no data itself and loads nothing from elsewhere; with a token
// set it asks for it once and keeps it for the browser's session.
namespace kestora {

// The R"PAGE( delimiter ends only at )PAGE", so the markup may hold quotes and parentheses but
// never that sequence. shownQuestion keeps the last question id, so the buttons are rebuilt only
// when the id changes and are not replaced under the cursor on every tick. The first button posts
// {"button":1}, the second {"button":2}, and either result triggers a refresh. Each request
// swallows its own failure and is simply tried again on the next tick. The log follows new lines
// only if it was within 4 px of its bottom before the update.
inline constexpr const char* kPage = R"PAGE(<!doctype html>
<html lang="sr"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Kestora</title>
<style>
body{font-family:sans-serif;margin:0;padding:1em;background:#f4f4f4;color:#222}
h1{font-size:1.3em;margin:0 0 .5em}
section{background:#fff;border-radius:6px;padding:.8em;margin-bottom:.8em;box-shadow:0 1px 2px #0002}
.state{font-weight:bold}.lost{color:#b00}.open{color:#070}
#question{border:2px solid #c60;display:none}
#question button{font-size:1.1em;margin:.3em .5em .3em 0;padding:.4em .9em}
table{border-collapse:collapse;width:100%}td,th{text-align:left;padding:.2em .4em;border-bottom:1px solid #ddd}
pre{white-space:pre-wrap;font-size:.8em;max-height:18em;overflow:auto;margin:0}
</style></head><body>
<h1>Kestora <span id="version"></span></h1>
<section id="question"><h2 id="qtitle"></h2><p id="qtext"></p><div id="qbuttons"></div></section>
<section><div>Uredjaj: <span id="link" class="state"></span> <span id="target"></span> <span id="reason"></span></div>
<div>Prijem: <span id="intake" class="state"></span> &middot; Na cekanju: <span id="waiting"></span>
&middot; Odstampano: <span id="printed"></span> &middot; Odbijeno: <span id="refused"></span></div>
<div id="current"></div></section>
<section><h2>Racuni</h2><table><thead><tr><th>Ime</th><th>Stanje</th><th>Broj</th></tr></thead><tbody id="receipts"></tbody></table></section>
<section><h2>Dnevnik</h2><pre id="log"></pre></section>
<script>
"use strict";
let token = sessionStorage.getItem("kestora-token") || "";
let shownQuestion = 0;
function ask(path, options) {
  options = options || {};
  options.headers = Object.assign({}, options.headers || {});
  if (token) options.headers["Authorization"] = "Bearer " + token;
  return fetch(path, options).then(function (r) {
    if (r.status === 401) {
      token = window.prompt("Token:") || "";
      sessionStorage.setItem("kestora-token", token);
      throw new Error("token");
    }
    return r.json();
  });
}
function text(id, value) { document.getElementById(id).textContent = value == null ? "" : value; }
function showQuestion(q) {
  const box = document.getElementById("question");
  if (!q) { box.style.display = "none"; shownQuestion = 0; return; }
  box.style.display = "block";
  if (shownQuestion === q.id) return;
  shownQuestion = q.id;
  text("qtitle", q.title); text("qtext", q.text);
  const buttons = document.getElementById("qbuttons");
  buttons.textContent = "";
  q.buttons.forEach(function (caption, i) {
    const b = document.createElement("button");
    b.textContent = caption;
    b.onclick = function () {
      ask("/api/v1/questions/" + q.id, {method: "POST", headers: {"Content-Type": "application/json"},
                                         body: JSON.stringify({button: i + 1})}).then(refresh, refresh);
    };
    buttons.appendChild(b);
  });
}
function refresh() {
  ask("/api/v1/status").then(function (s) {
    text("version", s.version); text("link", s.link.state); text("target", s.link.target);
    text("reason", s.link.reason); document.getElementById("link").className = "state " + s.link.state;
    text("intake", s.intake); text("waiting", s.counts.waiting); text("printed", s.counts.printed);
    text("refused", s.counts.refused);
    text("current", s.receipt ? "U stampi: " + s.receipt.name + " (" + s.receipt.line + "/" + s.receipt.lines + ")" :
                    s.last ? "Poslednji: " + s.last.name + " " + s.last.state + (s.last.number != null ? " br. " + s.last.number : "") : "");
    showQuestion(s.question);
  }).catch(function () {});
  ask("/api/v1/receipts").then(function (list) {
    const body = document.getElementById("receipts");
    body.textContent = "";
    list.forEach(function (r) {
      const tr = document.createElement("tr");
      [r.name, r.state, r.number].forEach(function (v) {
        const td = document.createElement("td"); td.textContent = v == null ? "" : v; tr.appendChild(td);
      });
      body.appendChild(tr);
    });
  }).catch(function () {});
  ask("/api/v1/log").then(function (lines) {
    const log = document.getElementById("log");
    const atEnd = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
    text("log", lines.join("\n"));
    if (atEnd) log.scrollTop = log.scrollHeight;
  }).catch(function () {});
}
refresh();
setInterval(refresh, 700);
</script></body></html>
)PAGE";

}  // namespace kestora
