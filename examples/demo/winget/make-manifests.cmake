# Fills the manifests' templates in with the package's SHA-256 and the product's version.
# Run by the build: cmake -DPACKAGE=... -DVERSION=... -DSOURCE=... -DOUTPUT=... -P make-manifests.cmake
file(SHA256 ${PACKAGE} KOR_DEMO_SHA256)
string(TOUPPER ${KOR_DEMO_SHA256} KOR_DEMO_SHA256)
get_filename_component(KOR_DEMO_PACKAGE ${PACKAGE} NAME)
set(KOR_DEMO_VERSION ${VERSION})
file(GLOB templates ${SOURCE}/*.yaml.in)
foreach(template IN LISTS templates)
  get_filename_component(name ${template} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  configure_file(${template} ${OUTPUT}/${name} @ONLY)
endforeach()
