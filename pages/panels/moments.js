// What happened, in words: the mission's moments (as quarn names them: capsule released,
// parachute deployed, lander touchdown, a crash with its speed against its limit) in a list that
// marks those passed, with every raw event one click away; the phase of the flight and the
// mission's elapsed time for the clock; and the run's outcome against its goal as a banner.
// The replay and the live page both use it.
"use strict";
var QuarnPanels = QuarnPanels || {};

(() => {
  const el = (tag, cls, text) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const OWN = new Set(["t", "event", "vessel", "alt", "airspeed"]);

  // An event as events.jsonl has it, on one line.
  QuarnPanels.rawEvent = (e) => {
    const extra = Object.entries(e).filter(([k, v]) => !OWN.has(k) && v !== "")
      .map(([k, v]) => `${k} ${typeof v === "number" ? +v.toPrecision(6) : v}`).join(", ");
    return `${e.t.toFixed(2)}  ${e.event}  ${e.vessel || ""}${extra ? "  " + extra : ""}`;
  };

  // Mission elapsed time, "T+ 0:07:44.6".
  QuarnPanels.elapsed = (t) => {
    const s = Math.max(0, t);
    const h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60), sec = s % 60;
    return `T+ ${h}:${String(m).padStart(2, "0")}:${sec.toFixed(1).padStart(4, "0")}`;
  };
  // The date and time of day (UTC) at t s after a start given as a modified Julian date.
  QuarnPanels.utc = (mjd, t) => {
    if (!Number.isFinite(mjd)) return "";
    const d = new Date(Date.UTC(1858, 10, 17) + (mjd * 86400 + t) * 1000);
    return `${d.toISOString().slice(0, 19).replace("T", " ")} UTC`;
  };

  // The phase of the flight at t: the last moment at or before it that begins one.
  QuarnPanels.phaseAt = (moments, t) => {
    let phase = "";
    for (const m of moments) if (m.phase && m.t <= t + 1e-6) phase = m.phase;
    return phase;
  };

  // The run's outcome as a banner: {verdict: "met"|"failed"|"open"|"none", text}.
  QuarnPanels.showOutcome = (element, outcome) => {
    element.classList.remove("outcome-met", "outcome-failed", "outcome-open", "outcome-none");
    if (!outcome) { element.hidden = true; return; }
    element.hidden = false;
    element.classList.add(`outcome-${outcome.verdict}`);
    element.textContent = outcome.text;
  };

  QuarnPanels.Moments = class Moments {
    // element: the list's box; onPick(t): a moment clicked (the replay jumps there), or none
    constructor(element, onPick) {
      this.element = element;
      element.classList.add("moments");
      const bar = el("label", "moments-raw");
      this.rawBox = el("input");
      this.rawBox.type = "checkbox";
      bar.append(this.rawBox, " every event");
      this.list = el("ol", "moments-list");
      this.rawList = el("ol", "moments-raw-list");
      this.rawList.hidden = true;
      element.replaceChildren(bar, this.list, this.rawList);
      this.rawBox.addEventListener("change", () => {
        this.list.hidden = this.rawBox.checked;
        this.rawList.hidden = !this.rawBox.checked;
        this.follow(this.rawBox.checked ? this.rawList : this.list);
      });
      this.onPick = onPick;
      this.moments = [];
      this.t = Infinity;
    }

    // Every moment so far (the whole list, in time order).
    setMoments(moments) {
      this.moments = moments;
      this.list.replaceChildren();
      for (const m of moments) {
        const li = el("li", `moment moment-${m.kind}`);
        li.dataset.t = String(m.t);
        li.append(el("span", "moment-t", m.t.toFixed(1)), el("span", "moment-what", m.what));
        if (!m.what.startsWith(m.vessel)) li.append(el("span", "moment-vessel", m.vessel));
        if (m.detail) li.append(el("span", "moment-detail", m.detail));
        if (this.onPick) li.addEventListener("click", () => this.onPick(m.t));
        this.list.append(li);
      }
      this.setTime(this.t);
      this.follow(this.list);
    }

    // Raw events as they come.
    addEvents(events) {
      for (const e of events) {
        if (e.event === "config") continue;
        this.rawList.append(el("li", `ev-${e.event}`, QuarnPanels.rawEvent(e)));
      }
      if (!this.rawList.hidden) this.follow(this.rawList);
    }

    // Marks the moments at or before t as passed, the latest of them as now.
    setTime(t) {
      this.t = t;
      let last = null;
      for (const li of this.list.children) {
        const passed = Number(li.dataset.t) <= t + 1e-6;
        li.classList.toggle("passed", passed);
        li.classList.remove("now");
        if (passed) last = li;
      }
      if (last) last.classList.add("now");
    }

    // Keeps the end of a list in sight, unless the reader has scrolled up in it.
    follow(list) {
      const box = this.element;
      if (box.scrollHeight - box.scrollTop - box.clientHeight < 40 || list.childElementCount < 3) box.scrollTop = box.scrollHeight;
    }
  };
})();
