  class Scene {
    constructor(canvas, planet) {
      this.renderer = new THREE.WebGLRenderer({ canvas, antialias: true, logarithmicDepthBuffer: true, preserveDrawingBuffer: true });
      this.renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
      this.scene = new THREE.Scene();
      this.scene.background = new THREE.Color(0x05070d);
      this.camera = new THREE.PerspectiveCamera(50, 1, 0.05, 1e9);
      this.root = new THREE.Group();
      this.root.scale.set(1, 1, -1);  // host (left-handed) to drawing (right-handed)
      this.scene.add(this.root);
      this.scene.add(new THREE.AmbientLight(0xffffff, 0.35));
      this.sunLight = new THREE.DirectionalLight(0xffffff, 2.2);
      this.scene.add(this.sunLight, this.sunLight.target);
      this.planet = planet;
      // bare ground is matte: diffuse light only, the cheaper shading where it fills the view
      this.ground = new THREE.MeshLambertMaterial({ color: COLOURS.ground });
      this.sphere = new THREE.Mesh(new THREE.SphereGeometry(planet.radius || 1, PLANET_SEGMENTS, PLANET_SEGMENTS / 2),
        this.ground);
      this.root.add(this.sphere);
      this.vessels = [];
      this.paths = new THREE.Group();
      this.root.add(this.paths);
      this.sun = [0, 0, 0];
      this.earth = [0, 0, 0];
      this.dirs = new THREE.Group();
      this.root.add(this.dirs);
      this.sunArrow = new THREE.ArrowHelper(new THREE.Vector3(1, 0, 0), new THREE.Vector3(), 1, COLOURS.sun);
      this.earthArrow = new THREE.ArrowHelper(new THREE.Vector3(1, 0, 0), new THREE.Vector3(), 1, COLOURS.earth);
      this.dirs.add(this.sunArrow, this.earthArrow);
    }

    addVessel(geom) {
      const v = new VesselView(geom);
      this.root.add(v.group);
      this.vessels.push(v);
      return v;
    }

    // The ground about the landing site: a cap of the true sphere whose rings widen outward
    // from the site (millimetres of sag where the vessels stand, kilometres at a rim too far
    // for anything near the site to see), with a grid on it. Beyond the rim the planet is the
    // coarser sphere, a little below; while the whole horizon lies on the cap, that sphere is
    // hidden and nothing of it is drawn.
    setSite(point) {
      const R = this.planet.radius;
      const up = V3(point).normalize();
      // east is up x pole by the ordinary component formula: the host's axes are the ecliptic's
      // with y and z swapped
      const east = new THREE.Vector3().crossVectors(up, new THREE.Vector3(0, 1, 0));
      if (east.lengthSq() < 1e-12) east.set(0, 0, 1);
      east.normalize();
      const north = new THREE.Vector3().crossVectors(east, up);
      const origin = up.clone().multiplyScalar(R);
      // the point at arc length s from the site toward azimuth phi (from east toward north),
      // relative to the site (1 - cos as 2 sin^2, which loses nothing near the site), and the
      // ground's normal there
      const at = (s, phi) => {
        const th = s / R;
        const out = east.clone().multiplyScalar(Math.cos(phi)).addScaledVector(north, Math.sin(phi));
        const normal = up.clone().multiplyScalar(Math.cos(th)).addScaledVector(out, Math.sin(th));
        const p = up.clone().multiplyScalar(-2 * R * Math.sin(th / 2) ** 2).addScaledVector(out, R * Math.sin(th));
        return { p, normal };
      };
      const rings = SITE_RINGS, sectors = SITE_SECTORS;
      const ratio = Math.pow(SITE_RADIUS / SITE_FIRST_RING, 1 / (rings - 1));
      const pos = [0, 0, 0], nor = [up.x, up.y, up.z], index = [];
      for (let k = 0; k < rings; k++) {
        const s = SITE_FIRST_RING * ratio ** k;
        for (let j = 0; j < sectors; j++) {
          const { p, normal } = at(s, (j / sectors) * 2 * Math.PI);
          pos.push(p.x, p.y, p.z);
          nor.push(normal.x, normal.y, normal.z);
          const a = 1 + k * sectors + j, b = 1 + k * sectors + ((j + 1) % sectors);
          // wound so that the ordinary cross product of the host numbers points up
          if (k === 0) index.push(0, b, a);
          else index.push(a - sectors, b, a, a - sectors, b - sectors, b);
        }
      }
      const geo = new THREE.BufferGeometry();
      geo.setAttribute("position", new THREE.Float32BufferAttribute(pos, 3));
      geo.setAttribute("normal", new THREE.Float32BufferAttribute(nor, 3));
      geo.setIndex(index);
      const ground = new THREE.Mesh(geo, this.ground);
      ground.position.copy(origin);
      this.root.add(ground);
      // grid lines every 10 m near the site, every km further out, in pieces short enough to
      // keep to the curved ground
      const lines = [];
      const add = (step, extent, piece) => {
        for (let k = -extent; k <= extent + 1e-9; k += step) {
          for (const [u, v] of [[east, north], [north, east]]) {
            for (let s = -extent; s < extent - 1e-9; s += piece) {
              for (const q of [s, s + piece]) {
                lines.push(origin.clone().addScaledVector(u, k).addScaledVector(v, q).normalize().multiplyScalar(R + 0.02).sub(origin));
              }
            }
          }
        }
      };
      add(10, 200, 20);
      add(1000, 20000, 500);
      const grid = new THREE.LineSegments(new THREE.BufferGeometry().setFromPoints(lines),
        new THREE.LineBasicMaterial({ color: 0x6e3a1e }));
      grid.position.copy(origin);
      this.root.add(grid);
      this.site = up;
    }

    addPath(points, colour) {
      if (points.length < 2) return;
      const base = points[0];
      const rel = points.map((p) => new THREE.Vector3(p[0] - base[0], p[1] - base[1], p[2] - base[2]));
      const line = new THREE.Line(new THREE.BufferGeometry().setFromPoints(rel), new THREE.LineBasicMaterial({ color: colour }));
      line.position.set(base[0], base[1], base[2]);
      line.frustumCulled = false;
      this.paths.add(line);
    }

    addMarker(point, colour) {
      const m = new THREE.Mesh(new THREE.OctahedronGeometry(1), new THREE.MeshBasicMaterial({ color: colour }));
      m.position.set(point[0], point[1], point[2]);
      m.userData.marker = true;
      this.paths.add(m);
      return m;
    }

    // One moment of the world: {t, sun, earth, vessels: [state]}, each state naming its vessel
    // by index. Vessels absent from the frame are hidden.
    applyFrame(frame) {
      const seen = new Set();
      for (const s of frame.vessels) {
        const v = this.vessels[s.vessel];
        if (!v) continue;
        v.apply(s);
        seen.add(s.vessel);
      }
      this.vessels.forEach((v, i) => { if (!seen.has(i)) v.group.visible = false; });
      this.sun = frame.sun;
      this.earth = frame.earth;
      this.frame = frame;
    }

    // Whether all the ground the camera can see lies on the site's cap.
    horizonOnSite() {
      if (!this.site) return false;
      const R = this.planet.radius;
      const eye = this.toWorld(this.camera.position.toArray());  // the mirror is its own inverse
      const horizon = eye.length() > R ? Math.acos(R / eye.length()) : 0;
      return eye.angleTo(this.site) + horizon < 0.98 * SITE_RADIUS / R;
    }

    // Whether the planet hides a point of the drawing's world from the camera (a point on the
    // ground, seen from above it, is not hidden).
    behindPlanet(point) {
      const R = 0.9999 * this.planet.radius;
      const eye = this.camera.position, ray = point.clone().sub(eye);
      const reach = ray.length();
      if (!(reach > 0) || eye.lengthSq() <= R * R) return false;
      ray.divideScalar(reach);
      const b = eye.dot(ray), disc = b * b - (eye.lengthSq() - R * R);
      return disc > 0 && -b - Math.sqrt(disc) < reach && b < 0;
    }

    // host planet-frame point or direction to the drawing's world
    toWorld(p) { return new THREE.Vector3(p[0], p[1], -p[2]); }

    // A camera's offset (drawing world) from a vessel at `pos` (host planet frame), d away at an
    // azimuth and elevation of its local horizon frame.
    orbitOffset(pos, az, el, d) {
      const up = this.toWorld(pos).normalize();
      let east = new THREE.Vector3(0, 1, 0).cross(up);
      if (east.lengthSq() < 1e-12) east = new THREE.Vector3(1, 0, 0);
      east.normalize();
      const north = new THREE.Vector3().crossVectors(up, east);
      const h = Math.cos(el);
      return east.multiplyScalar(h * Math.cos(az) * d).addScaledVector(north, h * Math.sin(az) * d)
        .addScaledVector(up, Math.sin(el) * d);
    }

    // Where a point of the drawing's world shows on a w x h view, in pixels, or null when it is
    // off screen or behind the planet.
    screenPoint(worldPoint, w, h) {
      const p = worldPoint.clone().project(this.camera);
      const on = p.z < 1 && p.z > -1 && Math.abs(p.x) < 1.2 && Math.abs(p.y) < 1.2 && !this.behindPlanet(worldPoint);
      return on ? [Math.round(((p.x + 1) / 2) * w), Math.round(((1 - p.y) / 2) * h)] : null;
    }

    resize(w, h) {
      this.renderer.setSize(w, h, false);
      this.camera.aspect = w / Math.max(1, h);
      this.camera.updateProjectionMatrix();
    }

    // Draws from a camera looking at `target` (host planet frame) from `offset` (drawing world),
    // with `up` the local vertical; the Sun and Earth arrows start at the target.
    render(target, offset, reach) {
      const t = this.toWorld(target);
      this.camera.position.copy(t).add(offset);
      this.camera.up.copy(this.toWorld(target).normalize());
      this.camera.lookAt(t);
      this.camera.near = Math.max(0.02, offset.length() / 2000);
      this.camera.updateProjectionMatrix();
      this.sphere.visible = !this.horizonOnSite();
      const len = reach;
      for (const [arrow, d] of [[this.sunArrow, this.sun], [this.earthArrow, this.earth]]) {
        const dir = V3(d);
        arrow.visible = dir.lengthSq() > 0.5;
        if (!arrow.visible) continue;
        arrow.position.set(target[0], target[1], target[2]);
        arrow.setDirection(dir.normalize());
        arrow.setLength(len, 0.15 * len, 0.06 * len);
      }
      const sunDir = this.toWorld(this.sun);
      if (sunDir.lengthSq() > 0.5) {
        this.sunLight.position.copy(t).addScaledVector(sunDir.normalize(), 1e4);
        this.sunLight.target.position.copy(t);
      }
      // markers keep a size on screen
      const scale = offset.length() * 0.008;
      this.paths.children.forEach((m) => { if (m.userData.marker) m.scale.setScalar(scale); });
      this.renderer.render(this.scene, this.camera);
    }
  }
