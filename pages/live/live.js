// The live page: the world as quarn flies it, streamed over a WebSocket (each vessel's geometry
// once, then the newest frame and state as often as the page takes them), drawn by the replay's
// own drawing (replay_scene.js), with the focus vessel's head-up display over it; and the
// controls: the keyboard to the focus vessel, focus, pause, step, time warp, throttles, save, stop.
//
// Messages from quarn: hello {page}, roster {driver, pages}, world {scenario, out, dt, goal, planet},
// vessel {index, geometry}, events {events}, state {t, warp, paused, waiting, pace, lag, held,
// focus, hud, vessels}, frame {frame}, notice {text}, error {text}, ended {how, t, out, written}.
// The run's outcome against its goal comes as `outcome` events, the last one at the end.
"use strict";

(function main() {
  const $ = (id) => document.getElementById(id);
  const MODIFIERS = new Set(["Shift", "RShift", "Ctrl", "RCtrl"]);
  // the site's ground is laid under the first vessel to come this low (m)
  const SITE_ALTITUDE = 30e3;
  // a trail point every this many simulated seconds, and at most this many a vessel
  const TRAIL_STEP = 0.5, TRAIL_POINTS = 4000;

  const live = {
    ready: false, page: 0, driver: 0, pages: 0, world: null, state: null, frame: null, frames: 0,
    geometries: [], events: [], notices: [], errors: [], ended: null, outcome: null, latencies: [], keypadLock: false,
    paceLog: null,  // set to [] to log [quarn's clock (ms), simulated time, page's clock (ms)] at every state
  };
  window.quarnLive = live;

  const view = $("view"), canvas = $("scene"), labels = $("labels");
  const size = { w: 0, h: 0 };
  let scene = null, siteSet = false, dirty = true;
  const camera = { az: 0.8, el: 0.35, dist: null, follow: "" };
  const vesselLabels = [];
  const trails = [];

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
      $("outcome").textContent = m.goal ? `Goal: ${m.goal} (open)` : "No goal stated";
      scene = new QuarnScene.Scene(canvas, m.planet);
      resize();
    },
    vessel(m) {
      live.geometries[m.index] = m.geometry;
      scene.addVessel(m.geometry);
      const el = document.createElement("div");
      el.className = "label vessel";
      labels.appendChild(el);
      vesselLabels[m.index] = el;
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
        if (e.event === "outcome") {
          live.outcome = e;
          $("outcome").textContent = e.text;
        }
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
      for (const s of m.frame.vessels) {
        addTrailPoint(s, m.frame.t);
        if (!siteSet && s.alt < SITE_ALTITUDE && live.world.planet.radius > 0) {
          scene.setSite(s.pos);
          siteSet = true;
        }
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
      const state = v.parent ? `on ${v.parent}` : v.crashed ? (v.discarded ? "discarded" : "crashed") : v.landed ? "landed" : v.contact ? "on ground" : "flying";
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
  $("follow").onchange = () => { camera.follow = $("follow").value; camera.dist = null; dirty = true; };
  $("save").onclick = () => {
    const t = live.state ? live.state.t : 0;
    send({ cmd: "save", name: $("save-name").value.trim() || `t${t.toFixed(1)}.scn` });
  };
  $("drive").onclick = () => send({ cmd: "drive" });
  $("stop").onclick = () => send({ cmd: "stop" });

  // ---- the 3-D view: the followed vessel (the focus, unless chosen), orbited with the mouse

  canvas.tabIndex = 0;
  let drag = null;
  canvas.addEventListener("pointerdown", (e) => { drag = { x: e.clientX, y: e.clientY }; canvas.setPointerCapture(e.pointerId); canvas.focus(); });
  canvas.addEventListener("pointerup", () => { drag = null; });
  canvas.addEventListener("pointermove", (e) => {
    if (!drag) return;
    camera.az -= (e.clientX - drag.x) * 0.008;
    camera.el = Math.max(-1.5, Math.min(1.5, camera.el + (e.clientY - drag.y) * 0.008));
    drag = { x: e.clientX, y: e.clientY };
    dirty = true;
  });
  canvas.addEventListener("wheel", (e) => {
    e.preventDefault();
    camera.dist = distance() * Math.exp(e.deltaY * 0.001);
    dirty = true;
  }, { passive: false });

  function followed() {
    const f = live.frame;
    if (!f || !f.vessels.length) return null;
    const name = camera.follow || (live.state && live.state.focus);
    return f.vessels.find((s) => s.name === name) || f.vessels[0];
  }
  function distance() {
    const s = followed();
    const g = s ? live.geometries[s.vessel] : null;
    return camera.dist || Math.max(12, 6 * (g ? g.size : 3));
  }

  // A trail per vessel, its points relative to its first so that they keep their precision.
  function addTrailPoint(s, t) {
    let tr = trails[s.vessel];
    if (!tr) {
      const line = new THREE.Line(new THREE.BufferGeometry(), new THREE.LineBasicMaterial({ color: [0x7fd0ff, 0xffa64d, 0xb58cff, 0x7dff9a][s.vessel % 4] }));
      line.position.set(s.pos[0], s.pos[1], s.pos[2]);
      line.frustumCulled = false;
      scene.paths.add(line);
      tr = trails[s.vessel] = { line, base: s.pos, points: [], last: -Infinity, changed: false };
    }
    if (t - tr.last < TRAIL_STEP) return;
    tr.last = t;
    tr.points.push(new THREE.Vector3(s.pos[0] - tr.base[0], s.pos[1] - tr.base[1], s.pos[2] - tr.base[2]));
    if (tr.points.length > TRAIL_POINTS) tr.points.splice(0, tr.points.length - TRAIL_POINTS);
    tr.changed = true;
  }

  function draw() {
    const f = live.frame;
    if (!scene || !f) return;
    for (const tr of trails) if (tr && tr.changed) { tr.line.geometry.setFromPoints(tr.points); tr.changed = false; }
    scene.applyFrame(f);
    const s = followed();
    if (!s) return;
    const g = live.geometries[s.vessel];
    const d = distance();
    const offset = scene.orbitOffset(s.pos, camera.az, camera.el, d);
    scene.render(s.pos, offset, Math.max(2.5 * g.size, 0.5 * offset.length()));
    vesselLabels.forEach((el, i) => {
      const v = f.vessels.find((x) => x.vessel === i);
      if (!v || v.parent >= 0) { QuarnScene.placeLabel(el, null); return; }
      const at = scene.toWorld(v.pos).add(scene.toWorld(v.pos).normalize().multiplyScalar(0.6 * live.geometries[i].size));
      QuarnScene.placeLabel(el, scene.screenPoint(at, size.w, size.h), `${v.name}  ${km(v.alt)}  ${v.speed.toFixed(1)} m/s`);
    });
    live.ready = true;
  }

  function resize() {
    size.w = view.clientWidth;
    size.h = view.clientHeight;
    if (scene) scene.resize(size.w, size.h);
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
