  // Shows a label at a screen point (hides it at null). Labels move by transform and are touched
  // only when they change: no layout, and no repainting of the ones that stand still.
  function placeLabel(el, at, text) {
    const on = at !== null;
    if (el.hidden === on) el.hidden = !on;
    if (!on) return;
    const moved = `translate(${at[0]}px, ${at[1]}px)`;
    if (el.placedAt !== moved) el.style.transform = el.placedAt = moved;
    if (text !== undefined && el.textContent !== text) el.textContent = text;
  }

  return { Scene, componentTransforms, groupTransform, restDirection, placeLabel, CLASS_HINTS };
})();
