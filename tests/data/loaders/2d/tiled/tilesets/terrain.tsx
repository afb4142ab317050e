<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="terrain" tilewidth="16" tileheight="16" spacing="0" margin="0" tilecount="4" columns="2">
 <tileoffset x="1" y="2"/>
 <image source="terrain.png" width="32" height="32"/>
 <tile id="1" type="grass" terrain="0,0,1,1" probability="0.5">
  <properties><property name="walkable" type="bool" value="true"/></properties>
 </tile>
</tileset>
