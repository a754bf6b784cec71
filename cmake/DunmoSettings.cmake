# The maker's web address: shown to hosts as the vendor URL and in the editor's footer.
set(DUNMO_WEB_ADDRESS "https://korrand.audio")
set(DUNMO_LV2_URI "https://korrand.audio/plugins/dunmo")
