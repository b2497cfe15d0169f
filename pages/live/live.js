// The live page: the world as quarn flies it, streamed over a WebSocket (each vessel's geometry
// once, then the newest frame and state as often as the page takes them), drawn by the 3-D view
// the replay draws with (pages/scene/), with the focus vessel's head-up display over it; and the
// controls: the keyboard to the focus vessel, focus, pause, step, time warp, throttles, save, stop.
//
// Messages from quarn: hello {page}, roster {driver, pages}, world {scenario, out, dt, planet},
// vessel {index, geometry}, events {events}, state {t, warp, paused, waiting, pace, lag, held,
// focus, hud, vessels}, frame {frame}, notice {text}, error {text}, ended {how, t, out, written}.
"use strict";

(function main() {
  const $ = (id) => document.getElementById(id);
  const MODIFIERS = new Set(["Shift", "RShift", "Ctrl", "RCtrl"]);
  // a trail point every this many simulated seconds (a long flight's trail keeps every other
  // point once it is long, so it stays bounded)
  const TRAIL_STEP = 0.5;

  const live = {
    ready: false, page: 0, driver: 0, pages: 0, world: null, state: null, frame: null, frames: 0,
    geometries: [], events: [], notices: [], errors: [], ended: null, latencies: [], keypadLock: false,
    paceLog: null,  // set to [] to log [quarn's clock (ms), simulated time, page's clock (ms)] at every state
  };
  window.quarnLive = live;

  let view = null, dirty = true;
  let follow = "";  // the vessel the view follows by choice; the focus when empty
  const trailAt = [];  // the time of each vessel's last trail point
  const marked = [];   // the moments marked in the view, with where they happened

  const token = new URLSearchParams(location.search).get("token") || "";
  const ws = new WebSocket(`ws://${location.host}/live?token=${encodeURIComponent(token)}`);
  const send = (command) => {
    if (ws.readyState === WebSocket.OPEN && !live.ended) ws.send(JSON.stringify(command));
  };
  live.send = send;
  const drives = () => live.page !== 0 && live.page === live.driver;

  function banner(text) {
    const b = $("banner");
    b.textContent = text;
    b.hidden = !text;
  }
  function notice(text) { $("notice").textContent = text; }

  // ---- what quarn sends

  const on = {
    hello(m) { live.page = m.page; },
    roster(m) {
      live.driver = m.driver;
      live.pages = m.pages;
      $("role").textContent = drives() ? `· you drive (${m.pages} page${m.pages === 1 ? "" : "s"})` : "· watching";
      $("drive").hidden = drives();
      if (!drives()) releaseAll(false);
    },
    world(m) {
      live.world = m;
      view = live.view = new QuarnScene.View($("view"), $("scene"), $("labels"), m.planet);
      view.setMode($("camera").value);
      view.onModeChange = (mode) => { $("camera").value = mode; };
      view.onChange = () => { dirty = true; };
      resize();
    },
    vessel(m) {
      live.geometries[m.index] = m.geometry;
      view.addVessel(m.geometry);
      const o = document.createElement("option");
      o.value = m.geometry.name;
      o.textContent = m.geometry.name;
      $("follow").appendChild(o);
    },
    events(m) {
      for (const e of m.events) {
        live.events.push(e);
        addEvent(e);
        if (e.event === "key") keyAnswered(e.key);
        mark(e);
      }
    },
    state(m) {
      live.state = m;
      if (live.paceLog) live.paceLog.push([m.wall * 1000, m.t, performance.now()]);
      showState(m);
    },
    frame(m) {
      live.frame = m.frame;
      live.frames++;
      view.setFrame(m.frame);
      for (const s of m.frame.vessels) {
        if (m.frame.t - (trailAt[s.vessel] ?? -Infinity) < TRAIL_STEP) continue;
        trailAt[s.vessel] = m.frame.t;
        view.addTrailPoint(s.vessel, s.pos, m.frame.t);
      }
      dirty = true;
    },
    notice(m) {
      live.notices.push(m.text);
      notice(m.text);
    },
    error(m) {
      live.errors.push(m.text);
      notice(m.text);
    },
    ended(m) {
      live.ended = m;
      releaseAll(false);
      document.querySelectorAll("#panel button, #panel select, #panel input, #keys button").forEach((el) => { el.disabled = true; });
      banner(m.written
        ? `The session ended at t = ${m.t.toFixed(2)} s (${m.how}). Every output is written to ${m.out}: final.scn, ` +
          "events.jsonl, telemetry.csv, report.html, replay.html and live.keys."
        : `The session ended: ${m.how}`);
    },
  };
  ws.onmessage = (msg) => {
    const m = JSON.parse(msg.data);
    if (on[m.type]) on[m.type](m);
  };
  ws.onclose = () => {
    if (!live.ended) banner("The connection to quarn is closed: the session is over, or quarn was stopped.");
  };

  // ---- the state at a glance

  const fixed = (x, d) => (x === null || x === undefined ? "–" : x.toFixed(d));
  function km(alt) { return alt >= 1e5 ? `${(alt / 1000).toFixed(0)} km` : alt >= 1000 ? `${(alt / 1000).toFixed(2)} km` : `${alt.toFixed(1)} m`; }

  function showState(s) {
    $("time").textContent = `t = ${s.t.toFixed(2)} s`;
    const warp = s.warp > 0 ? `${s.warp}×` : "as fast as it goes";
    $("pace").textContent = s.waiting ? "waiting" : s.paused ? `paused (warp ${warp})` : `${s.pace.toFixed(2)}× real time (warp ${warp})`;
    $("pause").textContent = s.paused ? "Resume" : "Pause";
    if (document.activeElement !== $("warp")) $("warp").value = String(s.warp);
    $("held").textContent = s.held.length ? `held: ${s.held.join(" + ")}` : "";
    drawHud(s.hud);
    showVessels(s);
  }

  let hudShown = "";
  function drawHud(hud) {
    const key = JSON.stringify(hud.texts);
    if (key === hudShown) return;
    hudShown = key;
    const svg = $("hud");
    svg.setAttribute("viewBox", `0 0 ${hud.w} ${hud.h}`);
    svg.replaceChildren();
    for (const [x, y, colour, text] of hud.texts) {
      const t = document.createElementNS("http://www.w3.org/2000/svg", "text");
      t.setAttribute("x", x);
      t.setAttribute("y", y);
      t.setAttribute("fill", colour);
      t.setAttribute("xml:space", "preserve");
      t.textContent = text;
      svg.appendChild(t);
    }
  }

  let rowsFor = "";
  function showVessels(s) {
    const names = s.vessels.map((v) => v.name).join("\n");
    const body = $("vessels").tBodies[0];
    if (names !== rowsFor) {
      rowsFor = names;
      body.replaceChildren();
      const focus = $("focus");
      focus.replaceChildren();
      for (const v of s.vessels) {
        const tr = document.createElement("tr");
        tr.dataset.vessel = v.name;
        for (let i = 0; i < 5; i++) tr.appendChild(document.createElement("td"));
        const main = document.createElement("td");
        if (v.has_main) {
          const r = document.createElement("input");
          Object.assign(r, { type: "range", min: 0, max: 1, step: 0.01, title: `${v.name}'s main engines` });
          r.oninput = () => send({ cmd: "throttle", vessel: v.name, level: Number(r.value) });
          main.appendChild(r);
        }
        tr.appendChild(main);
        body.appendChild(tr);
        const o = document.createElement("option");
        o.value = o.textContent = v.name;
        focus.appendChild(o);
      }
    }
    s.vessels.forEach((v, i) => {
      const tr = body.rows[i];
      tr.classList.toggle("focus", v.name === s.focus);
      const state = v.parent ? `on ${v.parent}` : v.crashed ? "crashed" : v.landed ? "landed" : v.contact ? "on ground" : "flying";
      const cells = [v.name, km(v.alt), `${fixed(v.airspeed, 1)} m/s`, `${fixed(v.vspeed, 1)}`, state];
      cells.forEach((text, k) => { if (tr.cells[k].textContent !== text) tr.cells[k].textContent = text; });
      const r = tr.cells[5].firstChild;
      if (r && document.activeElement !== r) r.value = v.main;
    });
    if (document.activeElement !== $("focus")) $("focus").value = s.focus;
  }

  function addEvent(e) {
    const li = document.createElement("li");
    li.className = `ev-${e.event}`;
    const extra = Object.entries(e).filter(([k, v]) => !["t", "event", "vessel", "alt", "airspeed"].includes(k) && v !== "")
      .map(([k, v]) => `${k} ${typeof v === "number" ? v.toFixed(2) : v}`).join(", ");
    li.textContent = `${e.t.toFixed(2)}  ${e.event}  ${e.vessel || ""}${extra ? "  " + extra : ""}`;
    const list = $("events");
    const atEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - 4;
    list.appendChild(li);
    if (atEnd) list.scrollTop = list.scrollHeight;
  }

  // ---- the keyboard: browser key codes to the host's key names

  const held = new Set();  // names, in the order they went down
  const waiting = [];      // presses not answered yet: {label, at}
  function hostKey(code) {
    const named = { ShiftLeft: "Shift", ShiftRight: "RShift", ControlLeft: "Ctrl", ControlRight: "RCtrl" }[code];
    if (named) return named;
    let m = /^Key([A-Z])$/.exec(code);
    if (m) return m[1];
    m = /^Digit([0-9])$/.exec(code);
    if (m) return live.keypadLock ? `Num${m[1]}` : m[1];
    m = /^Numpad([0-9])$/.exec(code);
    return m ? `Num${m[1]}` : null;
  }
  function keyDown(name) {
    if (!drives() || live.ended || held.has(name)) return;
    if (!MODIFIERS.has(name)) {
      const label = [...held].filter((k) => MODIFIERS.has(k)).concat(name).join("+");
      waiting.push({ label, at: performance.now() });
    }
    held.add(name);
    send({ cmd: "down", key: name });
    showKeypad();
  }
  function keyUp(name) {
    if (!held.delete(name)) return;
    send({ cmd: "up", key: name });
    showKeypad();
  }
  function releaseAll(tell = true) {
    if (held.size && tell) send({ cmd: "release" });
    held.clear();
    showKeypad();
  }
  // the time from a press to the module's answer: the key event the world sends back
  function keyAnswered(label) {
    const i = waiting.findIndex((w) => w.label === label);
    if (i < 0) return;
    live.latencies.push(performance.now() - waiting[i].at);
    waiting.splice(i, 1);
  }
  const typing = (e) => e.target instanceof HTMLElement && e.target.matches("input[type=text], select");
  window.addEventListener("keydown", (e) => {
    if (typing(e) || e.altKey || e.metaKey) return;
    if (e.code === "Backquote") {
      live.keypadLock = !live.keypadLock;
      $("keypad-lock").textContent = live.keypadLock ? "on (1–9 are Num1–Num9)" : "off";
      e.preventDefault();
      return;
    }
    const name = hostKey(e.code);
    if (!name) return;
    e.preventDefault();
    if (!e.repeat) keyDown(name);
  });
  window.addEventListener("keyup", (e) => {
    const name = hostKey(e.code);
    if (name) keyUp(name);
    // a digit let go after the lock changed may be down under its other name
    const m = /^Digit([0-9])$/.exec(e.code);
    if (m) { keyUp(m[1]); keyUp(`Num${m[1]}`); }
  });
  // a page that loses the keyboard lets go of every key
  window.addEventListener("blur", () => releaseAll());
  document.addEventListener("visibilitychange", () => { if (document.hidden) releaseAll(); });

  // the keypad on the page, for a mouse or a touch screen: Shift and Ctrl stay down until clicked
  // again, the digits while pressed
  function showKeypad() {
    document.querySelectorAll("#keys button[data-key]").forEach((b) => b.classList.toggle("down", held.has(b.dataset.key)));
  }
  document.querySelectorAll("#keys button[data-key]").forEach((b) => {
    const name = b.dataset.key;
    if (b.classList.contains("toggle")) {
      b.onclick = () => (held.has(name) ? keyUp(name) : keyDown(name));
      return;
    }
    b.addEventListener("pointerdown", (e) => { e.preventDefault(); keyDown(name); });
    for (const ev of ["pointerup", "pointerleave", "pointercancel"]) b.addEventListener(ev, () => keyUp(name));
  });

  // ---- controls

  $("pause").onclick = () => send({ cmd: live.state && live.state.paused ? "resume" : "pause" });
  $("step").onclick = () => send({ cmd: "step" });
  $("warp").onchange = () => send({ cmd: "warp", x: Number($("warp").value) });
  $("focus").onchange = () => send({ cmd: "focus", vessel: $("focus").value });
  $("follow").onchange = () => { follow = $("follow").value; dirty = true; };
  $("save").onclick = () => {
    const t = live.state ? live.state.t : 0;
    send({ cmd: "save", name: $("save-name").value.trim() || `t${t.toFixed(1)}.scn` });
  };
  $("drive").onclick = () => send({ cmd: "drive" });
  $("stop").onclick = () => send({ cmd: "stop" });

  // ---- the 3-D view: the followed vessel (the focus, unless chosen)

  $("camera").onchange = () => { if (view) view.setMode($("camera").value); dirty = true; };
  $("reset").onclick = () => { if (view) view.resetCamera(); dirty = true; };
  $("scene").tabIndex = 0;
  $("scene").addEventListener("pointerdown", () => $("scene").focus());

  // Moments worth a marker, where the vessel was when they happened; the landing site is where
  // the first vessel touched down.
  function mark(e) {
    if (!view || !live.frame || !["created", "detached", "touchdown", "crash", "deleted"].includes(e.event)) return;
    const s = live.frame.vessels.find((v) => v.name === e.vessel);
    if (!s) return;
    marked.push({ ...e, pos: s.pos });
    view.setEvents(marked);
    if (e.event === "touchdown" && !view.site && live.world.planet.radius > 0) view.setSite(s.pos, live.frame);
  }

  function followed() {
    const f = live.frame;
    if (!f || !f.vessels.length) return null;
    const name = follow || (live.state && live.state.focus);
    return f.vessels.find((s) => s.name === name) || f.vessels[0];
  }

  function draw() {
    const s = followed();
    if (!view || !s) return;
    if (view.follow !== s.vessel) { view.follow = s.vessel; view.resetCamera(); }
    view.draw(true);
    live.ready = true;
  }

  function resize() {
    if (view) view.resize($("view").clientWidth, $("view").clientHeight);
    dirty = true;
  }
  window.addEventListener("resize", resize);

  function tick() {
    if (dirty) {
      dirty = false;
      draw();
    }
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);
})();
