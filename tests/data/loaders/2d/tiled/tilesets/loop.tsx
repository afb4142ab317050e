<?xml version="1.0" encoding="UTF-8"?>
<!-- A tileset file that names itself: the chain must end with an error. -->
<tileset source="loop.tsx"/>
