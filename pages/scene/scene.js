// The 3-D world of a run: the planet's ground and sky, the Sun's light with shadows near the
// ground, each vessel as drawn by its model, their trails; moved by frames (every vessel's
// state at one moment) and drawn from a camera. Where the frames come from (a page's data, a
// live stream) and where the camera is are not this file's business.
//
// Everything is placed in host numbers, the planet's body-fixed frame, inside a group mirrored
// in z (the host's frames are left-handed, the 3-D library's right-handed) whose origin floats
// with the eye: what is near the eye is near the origin, where single precision is fine.
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.Scene = (() => {
  const { Sky, lightAt, planetLook } = QuarnScene.sky;
  const V3 = (a) => (a.isVector3 ? a.clone() : new THREE.Vector3(a[0], a[1], a[2]));
  const TRAIL_COLOURS = [0x7fd0ff, 0xffa64d, 0xb58cff, 0x7dff9a, 0xff7da8, 0xfff27d];
  // shadows while the camera's vessel is within this many of its own sizes of the ground
  const SHADOW_HEIGHT = 40;
  const SHADOW_MAP = 512;  // texels across a map that covers only the vessel and its shadow

  // Whether WebGL draws in software here: then the page spends its pixels carefully.
  function softwareRenderer() {
    try {
      const gl = document.createElement("canvas").getContext("webgl2");
      const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
      const name = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "";
      gl?.getExtension("WEBGL_lose_context")?.loseContext();
      return /swiftshader|llvmpipe|software/i.test(name);
    } catch (e) {
      return false;
    }
  }

  return class Scene {
    constructor(canvas, planet) {
      // Colours are display values and light adds in them: a conversion to the display's curve
      // for every pixel costs software rendering a third of its time.
      THREE.ColorManagement.enabled = false;
      this.software = softwareRenderer();
      // The drawing is not kept once shown (keeping it costs a copy of the screen every frame):
      // whoever reads the canvas reads it through image(), which draws first.
      this.renderer = new THREE.WebGLRenderer({ canvas, antialias: !this.software, preserveDrawingBuffer: false });
      this.renderer.setPixelRatio(this.software ? 1 : Math.min(window.devicePixelRatio || 1, 2));
      this.renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
      this.renderer.shadowMap.enabled = true;
      this.renderer.shadowMap.type = THREE.BasicShadowMap;  // one look-up a pixel: the Sun's edge is sharp anyway
      this.renderer.shadowMap.autoUpdate = false;
      this.scene = new THREE.Scene();
      this.scene.background = new THREE.Color(0);
      this.camera = new THREE.PerspectiveCamera(50, 1, 0.1, 1e7);
      this.root = new THREE.Group();
      this.root.scale.set(1, 1, -1);  // host (left-handed) to drawing (right-handed)
      this.scene.add(this.root);
      this.origin = new THREE.Vector3();

      this.planet = planetLook(planet);
      this.hasGround = planet.radius > 0;
      if (this.hasGround) {
        this.ground = new QuarnScene.Ground(this.planet);
        this.ground.mesh.renderOrder = 10;  // after the vessels, which hide some of it
        this.root.add(this.ground.mesh);
      }
      this.sky = new Sky(this.planet);
      this.root.add(this.sky.group);

      // the Sun, only for the shadows it casts near the ground (the vessels and the ground are
      // lit by the shared uniforms and by the ground's own colours)
      this.sunLight = new THREE.DirectionalLight(0xffffff, 1);
      this.root.add(this.sunLight, this.sunLight.target);
      this.sunLight.shadow.mapSize.set(SHADOW_MAP, SHADOW_MAP);
      this.sunLight.shadow.bias = -0.0008;
      // what the ground's shadows fall on: a disc laid on the ground where they are
      this.catcher = new THREE.Mesh(new THREE.CircleGeometry(1, 48),
        new THREE.ShadowMaterial({ opacity: 0.6, polygonOffset: true, polygonOffsetFactor: -2, polygonOffsetUnits: -4, depthWrite: false }));
      this.catcher.receiveShadow = true;
      this.catcher.renderOrder = 20;
      this.catcher.visible = false;
      this.root.add(this.catcher);

      this.vessels = [];
      this.trails = [];
      this.paths = new THREE.Group();
      this.root.add(this.paths);
      this.sun = [0, 0, 0];
      this.earth = [0, 0, 0];
    }

    // The landing site (host point on the ground): rocks about it, the ground's map anchored there.
    setSite(point) {
      if (!this.hasGround || this.rocks) return;
      this.ground.setAnchor(point);
      this.rocks = new QuarnScene.Rocks(point, this.planet.radius);
      this.root.add(this.rocks.mesh);
      this.warm = false;
    }

    addVessel(geom) {
      const v = new QuarnScene.VesselView(geom);
      v.index = this.vessels.length;
      this.root.add(v.group);
      this.warm = false;
      this.vessels.push(v);
      return v;
    }

    // The trail of a vessel (by index), made on first use.
    trail(index) {
      if (!this.trails[index]) {
        this.trails[index] = new QuarnScene.Trail(TRAIL_COLOURS[index % TRAIL_COLOURS.length]);
        this.paths.add(this.trails[index].group);
      }
      return this.trails[index];
    }

    // One moment of the world: {t, sun, earth, vessels: [state]}, each state naming its vessel
    // by index. Vessels absent from the frame are hidden.
    applyFrame(frame) {
      const seen = new Set();
      for (const s of frame.vessels) {
        const v = this.vessels[s.vessel];
        if (!v) continue;
        v.apply(s, frame.t, this.planet.air);
        seen.add(s.vessel);
      }
      this.vessels.forEach((v, i) => { if (!seen.has(i)) v.group.visible = false; });
      this.sun = frame.sun;
      this.earth = frame.earth;
      this.frame = frame;
    }

    // host planet-frame point to the drawing's world (and back: the mirror is its own inverse)
    toWorld(p) { return new THREE.Vector3(p[0] - this.origin.x, p[1] - this.origin.y, -(p[2] - this.origin.z)); }
    toHost(w) { return new THREE.Vector3(w.x + this.origin.x, w.y + this.origin.y, -w.z + this.origin.z); }
    // a host direction in the drawing's world
    dirToWorld(d) { return new THREE.Vector3(d[0], d[1], -d[2]); }

    resize(w, h) {
      this.renderer.setSize(w, h, false);
      this.camera.aspect = w / Math.max(1, h);
      this.camera.updateProjectionMatrix();
    }

    // Draws from `eye` looking at `target` (both host planet frame) with the local vertical
    // up; `focus` is the vessel whose surroundings get the shadows.
    render(eye, target, focus) {
      const R = this.planet.radius;
      const e = V3(eye), t = V3(target);
      this.origin.copy(e);
      this.root.position.set(-e.x, -e.y, e.z);
      this.root.updateMatrixWorld(true);
      const cam = this.camera;
      cam.position.set(0, 0, 0);
      cam.up.copy(this.dirToWorld(e.toArray()).normalize());
      const look = this.toWorld(target);
      if (look.lengthSq() < 1e-12) look.copy(this.dirToWorld([0, 0, 1]));
      cam.lookAt(look);
      // near and far: the nearest thing drawn and the horizon
      const height = this.hasGround ? e.length() - R : Infinity;
      const reach = e.distanceTo(t);
      const nearest = Math.min(Math.max(height, 0.05), this.nearestVessel(e));
      cam.near = Math.max(0.02, Math.min(0.5 * nearest, 0.3 * reach, 50));
      const horizon = this.hasGround && e.length() > R ? Math.sqrt(e.lengthSq() - R * R) : 0;
      cam.far = Math.max(horizon * 1.1 + 1000, reach * 3, 1e5);
      cam.updateProjectionMatrix();
      cam.updateMatrixWorld();

      const sun = V3(this.sun);
      const light = lightAt(this.planet, e, sun.lengthSq() > 0.5 ? sun : e.clone().normalize());
      this.light = light;
      if (this.ground) this.ground.update(e.toArray(), light, cam);
      if (this.rocks) this.placeRocks(e);
      this.sky.update(e, light, cam.far);
      this.lightVessels(light, focus);
      if (!this.warm) this.warmUp(cam);
      this.renderer.render(this.scene, cam);
    }

    // The rocks, while the eye is near enough to see them, clear of every vessel at rest.
    placeRocks(eye) {
      const R = this.planet.radius;
      this.rocks.mesh.visible = eye.distanceTo(this.rocks.mesh.userData.site ??= this.rocks.rocks[0].p) < 3000;
      if (!this.rocks.mesh.visible) return;
      const resting = [];
      for (const v of this.vessels) {
        if (!v.group.visible || !v.state || v.state.alt > 2 * v.radius) continue;
        const s = v.drawnSphere();
        if (s.centre.length() - R < s.radius + 0.5) resting.push(s);
      }
      this.rocks.place(resting);
    }

    // The first drawing draws everything there is to draw, with shadows and without, so that
    // every shader is made now: made the first time something shows (a flame, a shadow), each
    // would stall software rendering for a moment.
    warmUp(cam) {
      this.warm = true;
      const saved = [];
      this.root.traverse((o) => {
        saved.push([o, o.visible, o.frustumCulled, o.isInstancedMesh ? o.count : null]);
        o.visible = true;
        o.frustumCulled = false;
        if (o.isInstancedMesh) o.count = Math.max(o.count, 1);
      });
      const shadow = this.sunLight.shadow.camera, castShadow = this.sunLight.castShadow;
      Object.assign(shadow, { left: -1e7, right: 1e7, top: 1e7, bottom: -1e7, near: 1, far: 4e7 });
      shadow.updateProjectionMatrix();
      this.sunLight.position.copy(this.origin).addScaledVector(this.origin.clone().normalize(), 2e7);
      this.sunLight.target.position.copy(this.origin);
      // shadows off, coming on, on, going off: the shadows' shaders are made with the lights of
      // the drawing before theirs, so each change makes shaders of its own
      for (const cast of [false, true, true, false]) {
        this.sunLight.castShadow = cast;
        this.renderer.shadowMap.needsUpdate = true;
        this.renderer.render(this.scene, cam);
      }
      for (const [o, visible, culled, count] of saved) {
        o.visible = visible;
        o.frustumCulled = culled;
        if (count !== null) o.count = count;
      }
      this.sunLight.castShadow = castShadow;
    }

    // The last drawing as it is on the screen, w x h pixels in a 2-D canvas: drawn again and
    // copied at once, before the browser shows the drawing and lets it go.
    image(w, h) {
      const c = document.createElement("canvas");
      c.width = w;
      c.height = h;
      this.renderer.render(this.scene, this.camera);
      c.getContext("2d", { willReadFrequently: true }).drawImage(this.renderer.domElement, 0, 0, w, h);
      return c;
    }

    // The distance from a point to the nearest vessel's drawn sphere (host frame).
    nearestVessel(p) {
      let d = Infinity;
      for (const v of this.vessels) {
        if (!v.group.visible) continue;
        d = Math.min(d, Math.max(0.05, p.distanceTo(v.group.position) - v.radius));
      }
      return d;
    }

    // The Sun and the sky on the vessels, and the shadows about `focus` while it is near the
    // ground in daylight.
    lightVessels(light, focus) {
      const view = this.camera.matrixWorldInverse;
      const toView = (hostDir) => this.dirToWorld(hostDir.toArray()).transformDirection(view);
      const up = this.origin.clone().normalize();
      const u = QuarnScene.modelKit.light;
      u.sunDir.value.copy(toView(light.sun));
      u.sunColour.value.copy(light.sunLight);
      u.upDir.value.copy(toView(up));
      u.skyColour.value.copy(light.skyLight);
      u.groundColour.value.copy(new THREE.Color(this.planet.albedo.soil)).multiply(light.skyLight).multiplyScalar(0.6)
        .add(new THREE.Color(this.planet.albedo.soil).multiply(light.sunLight).multiplyScalar(0.25 * Math.max(0, light.sunUp)));
      // at night a faint light from over the eye's shoulder, so that the vessels' shapes still read
      u.fillDir.value.set(0.3, 0.5, 1).normalize();
      u.fillColour.value.setRGB(0.55, 0.6, 0.75).multiplyScalar((1 - light.sky) * (light.sunVisible ? 0.25 : 0.7));
      QuarnScene.plumes.lightSmoke(light.sunLight, light.skyLight);

      const v = focus !== undefined ? this.vessels[focus] : null;
      const sun = light.sun;
      const R = this.planet.radius;
      const at = v ? v.drawnSphere() : null;
      const elevation = at ? sun.dot(at.centre.clone().normalize()) : 0;
      const height = at ? at.centre.length() - R : Infinity;
      const shadows = this.hasGround && v && v.group.visible && light.sunVisible && elevation > 0.05 &&
        height < SHADOW_HEIGHT * at.radius;
      this.sunLight.castShadow = shadows;
      this.catcher.visible = shadows;
      if (!shadows) return;
      // the box the shadow map covers: the vessel's sphere and where its shadow falls
      const drop = Math.max(height, 0) / elevation;
      const shadowAt = at.centre.clone().addScaledVector(sun, -drop).setLength(R);
      const centre = at.centre.clone().add(shadowAt).multiplyScalar(0.5);
      const extent = 1.2 * at.radius + 0.5 * at.centre.distanceTo(shadowAt);
      const cam = this.sunLight.shadow.camera;
      cam.left = cam.bottom = -extent;
      cam.right = cam.top = extent;
      cam.near = 1;
      cam.far = 4 * extent + 100;
      cam.updateProjectionMatrix();
      this.sunLight.position.copy(centre).addScaledVector(sun, 2 * extent + 50);
      this.sunLight.target.position.copy(centre);
      this.renderer.shadowMap.needsUpdate = true;
      // the catcher: a disc on the ground about where the shadow falls, no bigger than it needs
      const upAt = shadowAt.clone().normalize();
      this.catcher.position.copy(shadowAt);
      this.catcher.quaternion.setFromUnitVectors(new THREE.Vector3(0, 0, 1), upAt);
      this.catcher.scale.setScalar(at.radius * (1.2 + 1 / Math.max(elevation, 0.2)));
      // a shadow leaves the sky's light: it darkens by the Sun's share of the light
      const sunPart = luminance(light.sunLight) * Math.max(0, upAt.dot(sun));
      this.catcher.material.opacity = sunPart / (sunPart + luminance(light.skyLight) + 1e-6);
    }
  };

  function luminance(c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
})();
