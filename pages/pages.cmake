# What each page is made of, in the order the build joins it into quarn (quarn_embed_page,
# cmake/QuarnPages.cmake): its template, its styles and its scripts, each library before the code
# that uses it. The libraries are the npm packages pinned by package-lock.json. A script
# GLOBAL=PATH is an ES module that becomes a plain script defining GLOBAL; IMPORTS maps what its
# imports name to such globals.
set(_pages ${CMAKE_CURRENT_LIST_DIR})
set(_uplot ${PROJECT_SOURCE_DIR}/node_modules/uplot/dist)
set(_three ${PROJECT_SOURCE_DIR}/node_modules/three/build)
set(_three_scripts THREE_CORE=${_three}/three.core.min.js THREE=${_three}/three.module.min.js)
set(_three_imports ./three.core.min.js=THREE_CORE)
# the 3-D scene (scene/README.md), with our own vessel models (data/models/) after the kit they
# are built with and before the vessels that draw them
set(_scene_kit numbers animation model_kit models)
set(_scene_rest plumes vessel_view terrain ground rocks sky trails labels cameras scene view)
set(_scene)
foreach(piece IN LISTS _scene_kit)
  list(APPEND _scene ${_pages}/scene/${piece}.js)
endforeach()
file(GLOB _models CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/models/*.js)
list(SORT _models)
list(APPEND _scene ${_models})
foreach(piece IN LISTS _scene_rest)
  list(APPEND _scene ${_pages}/scene/${piece}.js)
endforeach()

# the panels the replay and the live page show beside their 3-D view
set(_panels ${_pages}/panels/flight_data.js ${_pages}/panels/moments.js)

# report.html: a run's charts and timeline
set(QUARN_REPORT_PAGE ${_pages}/report/report.html)
set(QUARN_REPORT_STYLES ${_uplot}/uPlot.min.css ${_pages}/styles/report.css)
set(QUARN_REPORT_SCRIPTS ${_uplot}/uPlot.iife.min.js ${_pages}/report/report.js)

# replay.html: a run in 3-D
set(QUARN_REPLAY_PAGE ${_pages}/replay/replay.html)
set(QUARN_REPLAY_STYLES ${_pages}/styles/replay.css ${_pages}/styles/panels.css)
set(QUARN_REPLAY_SCRIPTS ${_three_scripts} ${_scene} ${_panels} ${_pages}/replay/replay.js)
set(QUARN_REPLAY_IMPORTS ${_three_imports})

# the page of `quarn live`: the replay's drawing, fed as the world flies
set(QUARN_LIVE_PAGE ${_pages}/live/live.html)
set(QUARN_LIVE_STYLES ${_pages}/styles/replay.css ${_pages}/styles/panels.css ${_pages}/live/live.css)
set(QUARN_LIVE_SCRIPTS ${_three_scripts} ${_scene} ${_panels} ${_pages}/live/live.js)
set(QUARN_LIVE_IMPORTS ${_three_imports})

# campaign.html: a campaign's results, in the report's look
set(QUARN_CAMPAIGN_PAGE ${_pages}/campaign/campaign.html)
set(QUARN_CAMPAIGN_STYLES ${_uplot}/uPlot.min.css ${_pages}/styles/report.css ${_pages}/campaign/campaign.css)
set(QUARN_CAMPAIGN_SCRIPTS ${_uplot}/uPlot.iife.min.js ${_pages}/campaign/campaign.js)

unset(_pages)
unset(_uplot)
unset(_three)
unset(_three_scripts)
unset(_three_imports)
unset(_scene)
unset(_panels)
unset(_scene_kit)
unset(_scene_rest)
unset(_models)
