
$ErrorActionPreference = "SilentlyContinue"
"null"
