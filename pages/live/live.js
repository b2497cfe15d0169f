// The live page: the world as quarn flies it, streamed over a WebSocket (each vessel's geometry
// once, then the newest frame and state as often as the page takes them), drawn by the 3-D view
// the replay draws with (pages/scene/), with the focus vessel's head-up display over it, the
// flight data of the vessel followed and the moments in words (pages/panels/); and the controls:
// the keyboard to the focus vessel, focus, pause, step, time warp, throttles, save, stop.
//
// Messages from quarn: hello {page}, roster {driver, pages}, world {scenario, out, dt, mjd,
// start_button, flight, goal, planet}, vessel {index, geometry}, events {events}, moments
// {moments}, state {t, warp, paused, waiting, pace, lag, held, focus, hud, vessels}, frame
// {frame}, notice {text}, error {text}, ended {how, t, out, written}. The run's outcome against
// its goal comes as `outcome` events, the last one at the end.
"use strict";

(function main() {
  const $ = (id) => document.getElementById(id);
  const MODIFIERS = new Set(["Shift", "RShift", "Ctrl", "RCtrl"]);
  // a trail point every this many simulated seconds (a long flight's trail keeps every other
  // point once it is long, so it stays bounded)
  const TRAIL_STEP = 0.5;

  const live = {
    ready: false, page: 0, driver: 0, pages: 0, world: null, state: null, frame: null, frames: 0,
    geometries: [], events: [], moments: [], notices: [], errors: [], ended: null, outcome: null, latencies: [],
    keypadLock: false,
    paceLog: null,  // set to [] to log [quarn's clock (ms), simulated time, page's clock (ms)] at every state
  };
  window.quarnLive = live;

  let view = null, dirty = true;
  let follow = "";  // the vessel the view follows by choice; the focus when empty
  const flightPanel = new QuarnPanels.FlightData($("flight"));
  const momentsPanel = new QuarnPanels.Moments($("moments"));
  const createdBy = {};  // each vessel's maker, as the events tell it
  live.flightData = () => flightPanel.last;
  const trailAt = [];  // the time of each vessel's last trail point
  const marked = [];   // the moments marked in the view, with where they happened

  const token = new URLSearchParams(location.search).get("token") || "";
  const ws = new WebSocket(`ws://${location.host}/live?token=${encodeURIComponent(token)}`);
  const send = (command) => {
    if (ws.readyState === WebSocket.OPEN && !live.ended) ws.send(JSON.stringify(command));
  };
  live.send = send;
  const drives = () => live.page !== 0 && live.page === live.driver;

  function banner(text, outcome) {
    $("banner-text").textContent = text;
    QuarnPanels.showOutcome($("banner-outcome"), outcome);
    $("banner").hidden = !text;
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
      $("outcome").className = "outcome outcome-open";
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
        if (e.event === "key") keyAnswered(e.key);
        if (e.event === "created" && e.by) createdBy[e.vessel] = e.by;
        if (e.event === "touchdown") mark(e);
        if (e.event === "outcome") {
          live.outcome = e;
          QuarnPanels.showOutcome($("outcome"), e);
          $("outcome").classList.add("outcome");
        }
      }
      momentsPanel.addEvents(m.events);
    },
    moments(m) {
      live.moments = m.moments;
      momentsPanel.setMoments(m.moments);
      markMoments();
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
      document.querySelectorAll("#panel button, #panel select, #panel input, #keys button, #start").forEach((el) => { el.disabled = true; });
      $("start").hidden = true;
      showKeysState();
      // the run's outcome first, then where its files are
      const outcome = live.outcome && live.outcome.verdict !== "none" ? live.outcome : null;
      banner(m.written
        ? `The session ended at t = ${m.t.toFixed(2)} s (${m.how}). Every output is written to ${m.out}: final.scn, ` +
          "events.jsonl, telemetry.csv, report.html, replay.html and live.keys."
        : `The session ended: ${m.how}`, outcome);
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

  const { fixed, height: km } = QuarnScene.numbers;

  const text = (node, value) => { if (node.textContent !== value) node.textContent = value; };
  function showState(s) {
    text($("time"), `t = ${s.t.toFixed(2)} s`);
    text($("met"), QuarnPanels.elapsed(s.t));
    text($("phase"), QuarnPanels.phaseAt(live.moments, s.t));
    text($("date"), live.world ? QuarnPanels.utc(live.world.mjd, s.t) : "");
    momentsPanel.setTime(s.t);
    const warp = s.warp > 0 ? `${s.warp}×` : "as fast as it goes";
    const waiting = live.world && live.world.start_button ? "waiting for Start" : "waiting";
    text($("pace"), s.waiting ? waiting : s.paused ? `paused (warp ${warp})` : `${s.pace.toFixed(2)}× real time (warp ${warp})`);
    // a world that waits for Start: the button over the view, for the page that drives
    $("start").hidden = !(s.waiting && live.world && live.world.start_button) || !!live.ended;
    $("start").disabled = !drives();
    $("start").textContent = drives() ? "Start" : "Waiting for the driving page to start";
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
        tr.cells[0].title = v.name;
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
      const state = stateOf(v);
      const cells = [v.name, km(v.alt), fixed(v.airspeed, Math.abs(v.airspeed) >= 1000 ? 0 : 1),
                     fixed(v.vspeed, Math.abs(v.vspeed) >= 100 ? 0 : 1), state];
      cells.forEach((text, k) => { if (tr.cells[k].textContent !== text) tr.cells[k].textContent = text; });
      // the carrier's name in full on the cell's title: the column stays narrow
      tr.cells[4].title = v.parent ? `carried by ${v.parent}` : "";
      const r = tr.cells[5].firstChild;
      if (r && document.activeElement !== r) r.value = v.main;
    });
    if (document.activeElement !== $("focus")) $("focus").value = s.focus;
  }

  // A vessel's state in a word or two.
  function stateOf(v) {
    if (v.parent) return "carried";
    if (v.crashed) return v.discarded ? "discarded" : "crashed";
    return v.landed ? "landed" : v.contact ? "on ground" : "flying";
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
  window.addEventListener("blur", () => { releaseAll(); showKeysState(); });
  window.addEventListener("focus", () => showKeysState());
  document.addEventListener("visibilitychange", () => { if (document.hidden) releaseAll(); });
  document.addEventListener("focusin", () => showKeysState());
  document.addEventListener("focusout", () => setTimeout(showKeysState, 0));

  // Where the keys go, said over the view: to the focus vessel, or nowhere and why.
  function showKeysState() {
    const box = $("keys-state");
    const focus = live.state ? live.state.focus : "";
    let why = "";
    if (live.ended) why = "the session is over";
    else if (live.page && !drives()) why = "this page watches: press Take the controls to fly";
    else if (!document.hasFocus()) why = "the page does not have the keyboard: click the 3-D view";
    else if (typing({ target: document.activeElement })) why = "a list or text box has the keyboard: click the 3-D view";
    else if (!focus) why = "no vessel has the focus";
    const to = focus && !why ? `keys go to ${focus}` : `keys go nowhere: ${why}`;
    if (box.textContent !== to) box.textContent = to;
    box.classList.toggle("nowhere", !!why);
  }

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
  $("start").onclick = () => send({ cmd: "start" });

  // ---- the 3-D view: the followed vessel (the focus, unless chosen)

  $("camera").onchange = () => { if (view) view.setMode($("camera").value); dirty = true; };
  $("reset").onclick = () => { if (view) view.resetCamera(); dirty = true; };
  $("scene").tabIndex = 0;
  $("scene").addEventListener("pointerdown", () => $("scene").focus());

  // The landing site is where the first vessel touched down.
  function mark(e) {
    if (!view || !live.frame || view.site || !(live.world.planet.radius > 0)) return;
    const s = live.frame.vessels.find((v) => v.name === e.vessel);
    if (s) view.setSite(s.pos, live.frame);
  }
  // The moments marked in the view where their vessel was when the page learned of them (a
  // moment read from a saved state line comes a tenth of a second late).
  function markMoments() {
    if (!view || !live.frame) return;
    for (const m of live.moments) {
      if (marked.some((x) => x.t === m.t && x.what === m.what)) continue;
      const s = live.frame.vessels.find((v) => v.name === m.vessel);
      if (!s) continue;
      marked.push({ t: m.t, what: m.what, vessel: m.vessel, pos: s.pos,
                    event: m.what.startsWith(m.vessel + " ") ? m.what.slice(m.vessel.length + 1) : m.what });
    }
    view.setEvents(marked);
  }

  // The vessel the view and the flight data follow: the one chosen, else the focus; while the
  // focus has crashed or is gone, the vessel it let go of that still flies (the capsule, once the
  // bus has crashed), until a module hands the focus on.
  function followedName() {
    if (follow) return follow;
    const s = live.state;
    if (!s) return "";
    const byName = new Map(s.vessels.map((v) => [v.name, v]));
    const focus = byName.get(s.focus);
    if (focus && !focus.crashed) return s.focus;
    let made = s.vessels.filter((v) => createdBy[v.name] === s.focus && !v.crashed);
    const free = made.filter((v) => !v.parent);
    if (free.length) made = free;
    return made.length ? made[made.length - 1].name : s.focus;
  }
  function followed() {
    const f = live.frame;
    if (!f || !f.vessels.length) return null;
    const name = followedName();
    return f.vessels.find((s) => s.name === name) || f.vessels[0];
  }

  function draw() {
    const s = followed();
    if (!view || !s) return;
    if (view.follow !== s.vessel) { view.follow = s.vessel; view.resetCamera(); }
    view.draw(true);
    const v = live.state ? live.state.vessels.find((x) => x.name === s.name) : null;
    const status = v ? (v.parent ? `carried by ${v.parent}` : stateOf(v)) + (live.state.focus === s.name ? " · focus" : "") : "";
    flightPanel.show(s, live.world.flight, live.geometries[s.vessel], status);
    showKeysState();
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
